#include "catalogue/files/FindPartWriter.h"

namespace tarnwick {

namespace {
QByteArray sql(const char *head, const FindIndex::Part &part, char kind, const char *tail)
{
    return head + FindIndex::table(kind, part.id) + tail;
}
} // namespace

FindPartWriter::FindPartWriter(Database &db, const FindIndex::Part &part)
    : db_(db), part_(part), newIds_(db, part)
{
    words_ = db.prepare(sql("INSERT INTO ", part, 'w', " (rowid, t) VALUES (?1, ?2)").constData());
    names_ = db.prepare(sql("INSERT INTO ", part, 't', " (rowid, x) VALUES (?1, ?2)").constData());
    keys_ = db.prepare(
        sql("INSERT INTO ", part, 'd', " (id, path, name, new, date) VALUES (?1, ?2, ?3, ?4, ?5)").constData());
    used_ = db.prepare(sql("SELECT max(id) FROM ", part, 'd', " WHERE id BETWEEN ?1 AND ?2").constData());
    newPath_ = db.prepare("INSERT INTO find.paths (part, path) VALUES (?1, ?2)");
    keepMark_ = db.prepare(sql("UPDATE ", part, 'd', " SET new = ?2 WHERE id = ?1").constData());
    Statement paths = db.prepare("SELECT path, id FROM find.paths WHERE part = ?1");
    valid_ = words_.valid() && names_.valid() && keys_.valid() && used_.valid() && newPath_.valid()
        && keepMark_.valid() && newIds_.isValid() && paths.valid();
    if (!valid_)
        return;
    paths.bind(1, part.id);
    while (paths.step() == SQLITE_ROW)
        pathIds_.insert(columnBytes(paths, 0), paths.integer(1));
}

bool FindPartWriter::add(qint64 day, const QByteArray &path, const QByteArray &date, const QByteArray &name,
                         const QByteArray &description, bool fresh)
{
    auto pathId = pathIds_.find(path);
    if (pathId == pathIds_.end()) {
        newPath_.bind(1, part_.id).bind(2, path);
        if (!newPath_.run())
            return false;
        pathId = pathIds_.insert(path, sqlite3_last_insert_rowid(db_.handle()));
    }
    auto id = nextId_.find(day);
    if (id == nextId_.end()) {
        const qint64 first = FindIndex::firstId(day, part_.shift);
        used_.bind(1, first).bind(2, FindIndex::lastId(day, part_.shift));
        if (used_.step() != SQLITE_ROW)
            return false;
        id = nextId_.emplace(day, used_.isNull(0) ? first : used_.integer(0) + 1).first;
        used_.reset();
    }
    const qint64 rowId = id->second++;
    keys_.bind(1, rowId).bind(2, pathId.value()).bind(3, name).bind(4, qint64(fresh));
    if (day != 0 || date.isEmpty())
        keys_.bindNull(5);
    else
        keys_.bind(5, date);
    words_.bind(1, rowId).bind(2, name + ' ' + description);
    names_.bind(1, rowId).bind(2, name);
    if (fresh)
        newIds_.touch(rowId);
    return keys_.run() && words_.run() && names_.run();
}

bool FindPartWriter::mark(qint64 id, bool fresh)
{
    keepMark_.bind(1, id).bind(2, qint64(fresh));
    newIds_.touch(id);
    return keepMark_.run();
}

} // namespace tarnwick
