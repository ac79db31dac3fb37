/*
 * Turns files and changed marks into the rows of one part. The constructor loads the known paths;
 * add() then finds or makes the path's number, picks the id, and uses that id as the rowid of the
 * word and name rows. Those rows are inserted at once, while keys and new marks wait for flush().
 */
#include "catalogue/files/FindPartWriter.h"

#include <algorithm>

namespace tarnwick {

namespace {
QByteArray sql(const char *head, const FindIndex::Part &part, char kind, const char *tail)
{
    return head + FindIndex::table(kind, part.id) + tail;
}
} // namespace

FindPartWriter::FindPartWriter(Database &db, const FindIndex::Part &part)
    : db_(db), part_(part), keys_(db, part), newIds_(db, part)
{
    words_ = db.prepare(sql("INSERT INTO ", part, 'w', " (rowid, t) VALUES (?1, ?2)").constData());
    names_ = db.prepare(sql("INSERT INTO ", part, 't', " (rowid, x) VALUES (?1, ?2)").constData());
    newPath_ = db.prepare("INSERT INTO find.paths (part, n, path) VALUES (?1, ?2, ?3)");
    Statement paths = db.prepare("SELECT path, n FROM find.paths WHERE part = ?1");
    valid_ = words_.valid() && names_.valid() && newPath_.valid() && keys_.isValid() && newIds_.isValid()
        && paths.valid();
    if (!valid_)
        return;
    paths.bind(1, part.id);
    while (paths.step() == SQLITE_ROW) {
        pathIds_.insert(columnBytes(paths, 0), paths.integer(1));
        // One above the highest number in use, so gaps are not filled.
        nextPath_ = std::max(nextPath_, paths.integer(1) + 1);
    }
}

bool FindPartWriter::add(qint64 day, const QByteArray &path, const QByteArray &date, const QByteArray &name,
                         const QByteArray &description, bool fresh)
{
    auto pathId = pathIds_.find(path);
    if (pathId == pathIds_.end()) {
        newPath_.bind(1, part_.id).bind(2, nextPath_).bind(3, path);
        if (!newPath_.run())
            return false;
        pathId = pathIds_.insert(path, nextPath_++);
    }
    // The keys are asked once a day value; after that the count goes on in memory.
    auto id = nextId_.find(day);
    if (id == nextId_.end()) {
        const std::optional<qint64> next = keys_.nextId(day);
        if (!next)
            return false;
        id = nextId_.emplace(day, *next).first;
    }
    const qint64 rowId = id->second++;
    // Day 0 cannot give back a date, so its files keep their text.
    FindKey key{pathId.value(), name, day != 0 ? QByteArray() : date, fresh};
    if (!keys_.add(rowId, std::move(key)))
        return false;
    // The space keeps the name's last word apart from the description's first.
    words_.bind(1, rowId).bind(2, name + ' ' + description);
    names_.bind(1, rowId).bind(2, name);
    if (fresh)
        newIds_.touch(rowId);
    return words_.run() && names_.run();
}

bool FindPartWriter::mark(qint64 id, bool fresh)
{
    // Touched for either value, since clearing a mark must also take the id off the list.
    newIds_.touch(id);
    return keys_.setFresh(id, fresh);
}

} // namespace tarnwick
