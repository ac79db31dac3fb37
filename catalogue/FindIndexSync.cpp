/*
 * Brings one source's part of the search index in line with its rows in FILES.DB. open() attaches
 * both files to an in-memory database. catchUp() walks the two sides in the same key order and
 * stages missing files and changed marks in temp tables; apply() then writes them to the index in
 * a series of commits. A stop between commits loses nothing, because the next pass compares
 * afresh. When the index holds a file the table lacks, or a day runs out of ids, the part is
 * dropped and filled again.
 */
#include "FindIndexSync.h"

#include "Catalogue.h"

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <unordered_map>

namespace tarnwick {

namespace {
// Staged rows are read this many at a time, and the select is reset before they are written and
// committed.
constexpr int batch = 512;

struct Key {
    QByteArray path;
    QByteArray date;
    QByteArray name;
};

// FILES.DB's key order: BINARY collation, byte by byte.
int compare(const Key &a, const Key &b)
{
    if (const int c = a.path.compare(b.path))
        return c;
    if (const int c = a.date.compare(b.date))
        return c;
    return a.name.compare(b.name);
}

QByteArray sql(const char *head, const FindIndex::Part &part, char kind, const char *tail = "")
{
    return head + FindIndex::table(kind, part.id) + tail;
}

// Room for four times the most files of one day, so the ids of later
// imports fit without a rebuild.
int chooseShift(qint64 mostInADay)
{
    // A busiest day of 100 files asks for 400 ids, so bits rises from 4 to 9 (512 ids) unless
    // maxShift stops it sooner; 3 files stay at 4 (16 ids).
    int bits = 4;
    while (bits < FindIndex::maxShift && (qint64(1) << bits) < mostInADay * 4)
        ++bits;
    return bits;
}
} // namespace

bool FindIndexSync::open(Database &db, const Aliases &aliases, bool *remade, QString *error)
{
    *remade = false;
    // SQLITE_OPEN_URI is needed for the mode=ro of the ATTACH below; NOMUTEX requires that one
    // thread at a time uses the connection.
    if (!db.open(QStringLiteral(":memory:"),
                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX)) {
        *error = db.errorText();
        return false;
    }
    const QString tables = Catalogue(aliases).path(Table::Files);
    if (!QFileInfo(tables).isFile()) {
        *error = QStringLiteral("%1: the file does not exist.").arg(tables);
        return false;
    }
    Statement attach = db.prepare("ATTACH DATABASE ?1 AS files");
    // Full encoding keeps a ? or # in the path from being read as part of the URI. With mode=ro
    // SQLite refuses writes to FILES.DB through this connection.
    attach.bind(1, QUrl::fromLocalFile(tables).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro");
    bool readable = attach.run();
    Statement probe;
    if (readable) {
        probe = db.prepare("SELECT 1 FROM files.FILES LIMIT 0");
        readable = probe.valid() && probe.step() == SQLITE_DONE;
    }
    if (!readable) {
        *error = QStringLiteral("%1: %2.").arg(tables, db.errorText());
        return false;
    }
    probe = Statement();
    const QString file = FindIndex::path(aliases);
    // An index that is attached but not current, or whose file is damaged, goes on to be replaced.
    // Other failures, such as a locked file, return with the file left in place. The mask reduces
    // an extended code to its primary one: 779 & 0xff is 11, SQLITE_CORRUPT.
    if (FindIndex::attach(db, file, true, error)) {
        if (FindIndex::isCurrent(db))
            return true;
        FindIndex::detach(db);
    } else if (const int code = db.errorCode() & 0xff; code != SQLITE_NOTADB && code != SQLITE_CORRUPT) {
        return false;
    }
    if (!FindIndex::remove(file)) {
        *error = QStringLiteral("%1: the damaged index cannot be removed.").arg(file);
        return false;
    }
    *remade = true;
    if (!FindIndex::attach(db, file, true, error))
        return false;
    if (FindIndex::isCurrent(db))
        return true;
    *error = QStringLiteral("%1: the index cannot be made (%2).").arg(file, db.errorText());
    return false;
}

// Saves the error before the ROLLBACK, which would replace it on the connection. SQLite may
// already have rolled back by itself; autocommit is then on again and a ROLLBACK would fail.
bool FindIndexSync::fail()
{
    error_ = db_.errorText();
    errorCode_ = db_.errorCode();
    if (sqlite3_get_autocommit(db_.handle()) == 0)
        db_.exec("ROLLBACK");
    return false;
}

std::optional<std::map<QString, FindIndexSync::Counts>> FindIndexSync::tableCounts()
{
    // A blank mark IS 0 gives 0, not NULL, so blanks count as not new. A source without files gets
    // no entry.
    Statement query = db_.prepare("SELECT \"Source Name\", count(*), sum(\"Seen In Last Upload\" IS 0)"
                                  " FROM files.FILES GROUP BY \"Source Name\"");
    std::map<QString, Counts> counts;
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        counts[query.text(0)] = Counts{query.integer(1), query.integer(2)};
    if (rc != SQLITE_DONE) {
        fail();
        return std::nullopt;
    }
    return counts;
}

std::optional<std::map<QString, FindIndexSync::Counts>> FindIndexSync::indexCounts()
{
    const auto parts = FindIndex::parts(db_);
    if (!parts) {
        fail();
        return std::nullopt;
    }
    std::map<QString, Counts> counts;
    for (const FindIndex::Part &part : *parts) {
        // total() gives 0.0 for a part without rows, where sum() would give NULL; hence the read
        // as a double.
        Statement query = db_.prepare(sql("SELECT count(*), total(new) FROM ", part, 'd').constData());
        if (query.step() != SQLITE_ROW) {
            fail();
            return std::nullopt;
        }
        counts[part.sourceName] = Counts{query.integer(0), qint64(sqlite3_column_double(query.handle(), 1))};
    }
    return counts;
}

// Creates the temp tables on first use and empties them on later calls, so catchUp() can stage a
// second time for a rebuild.
bool FindIndexSync::stage()
{
    return db_.exec("CREATE TEMP TABLE IF NOT EXISTS find_adds (seq INTEGER PRIMARY KEY,"
                    " day INTEGER NOT NULL, path TEXT NOT NULL, date TEXT, name TEXT NOT NULL,"
                    " description TEXT NOT NULL, new INTEGER NOT NULL)")
        && db_.exec("CREATE INDEX IF NOT EXISTS temp.find_adds_order ON find_adds (day, seq)")
        && db_.exec("CREATE TEMP TABLE IF NOT EXISTS find_marks (id INTEGER PRIMARY KEY,"
                    " new INTEGER NOT NULL)")
        && db_.exec("DELETE FROM temp.find_adds") && db_.exec("DELETE FROM temp.find_marks");
}

// Walks both sorted selects side by side. A key found only in the table is staged as an add; for a
// key on both sides only the new mark is compared. A key found only in the index sets *extra and
// ends the walk with true, leaving the staging half done for catchUp() to start over. Without a
// part, each file of the source becomes an add.
bool FindIndexSync::merge(const QString &sourceName, const std::optional<FindIndex::Part> &part,
                          bool *extra)
{
    *extra = false;
    Statement files = db_.prepare(
        "SELECT \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\" IS 0, \"Description\""
        " FROM files.FILES WHERE \"Source Name\" = ?1 ORDER BY \"Path Name\", \"Date\", \"File Name\"");
    Statement add = db_.prepare("INSERT INTO temp.find_adds (day, path, date, name, description, new)"
                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Statement mark = db_.prepare("INSERT INTO temp.find_marks (id, new) VALUES (?1, ?2)");
    Statement index;
    if (part) {
        // The same order as FILES.DB's key: the date as its text, derived
        // from the id unless the file's date is no plain date.
        index = db_.prepare(sql("SELECT d.id, p.path, CASE WHEN d.date IS NOT NULL THEN d.date"
                                " WHEN (d.id >> ?1) = 0 THEN '' ELSE date((d.id >> ?1) + ?2) END AS k,"
                                " d.name, d.new FROM ",
                                *part, 'd',
                                " AS d JOIN find.paths AS p ON p.id = d.path ORDER BY p.path, k, d.name")
                                .constData());
        if (!index.valid())
            return false;
        // The bits above the shift are the day number: with a shift of 4, id 163 belongs to day 10
        // (163 >> 4). The offset turns it into a Julian day for date(); day 0 stands for no plain
        // date.
        index.bind(1, qint64(part->shift)).bind(2, FindIndex::julianDayOffset());
    }
    if (!files.valid() || !add.valid() || !mark.valid())
        return false;
    files.bind(1, sourceName);

    Key fileKey, indexKey;
    const auto read = [](const Statement &row, Key &key, int first) {
        key.path = columnBytes(row, first);
        key.date = columnBytes(row, first + 1);
        key.name = columnBytes(row, first + 2);
    };
    int fileRc = files.step();
    int indexRc = part ? index.step() : SQLITE_DONE;
    if (fileRc == SQLITE_ROW)
        read(files, fileKey, 0);
    if (indexRc == SQLITE_ROW)
        read(index, indexKey, 1);
    while (fileRc == SQLITE_ROW || indexRc == SQLITE_ROW) {
        // A side that has run out counts as the larger one, so the rest of the other side is still
        // handled.
        const int order = fileRc != SQLITE_ROW ? 1 : indexRc != SQLITE_ROW ? -1 : compare(fileKey, indexKey);
        if (order > 0) {
            *extra = true;
            return true;
        }
        const bool fresh = files.integer(3) != 0;
        if (order < 0) {
            // Text that day() turns into 0 is kept as it is, because the id alone could not give
            // it back; for an empty or plain date the column stays NULL.
            const qint64 day = FindIndex::day(fileKey.date);
            add.bind(1, day).bind(2, fileKey.path);
            if (day == 0 && !fileKey.date.isEmpty())
                add.bind(3, fileKey.date);
            else
                add.bindNull(3);
            add.bind(4, fileKey.name).bind(5, columnBytes(files, 4)).bind(6, qint64(fresh));
            if (!add.run())
                return false;
            ++stats_.added;
        } else {
            if (fresh != (index.integer(4) != 0)) {
                mark.bind(1, index.integer(0)).bind(2, qint64(fresh));
                if (!mark.run())
                    return false;
                ++stats_.marksChanged;
            }
            // Equal keys move both sides on; after an add the index row waits for its own key to
            // turn up.
            if ((indexRc = index.step()) == SQLITE_ROW)
                read(index, indexKey, 1);
        }
        if ((fileRc = files.step()) == SQLITE_ROW)
            read(files, fileKey, 0);
    }
    return fileRc == SQLITE_DONE && indexRc == SQLITE_DONE;
}

std::optional<qint64> FindIndexSync::maxAddsPerDay()
{
    Statement query = db_.prepare("SELECT max(n) FROM (SELECT count(*) AS n FROM temp.find_adds GROUP BY day)");
    if (query.step() != SQLITE_ROW)
        return std::nullopt;
    return query.integer(0);
}

std::optional<bool> FindIndexSync::fitsShift(const FindIndex::Part &part)
{
    Statement days = db_.prepare("SELECT day, count(*) FROM temp.find_adds GROUP BY day");
    Statement used = db_.prepare(sql("SELECT max(id) FROM ", part, 'd', " WHERE id BETWEEN ?1 AND ?2").constData());
    if (!days.valid() || !used.valid())
        return std::nullopt;
    const qint64 room = qint64(1) << part.shift;
    int rc;
    while ((rc = days.step()) == SQLITE_ROW) {
        const qint64 day = days.integer(0);
        const qint64 first = FindIndex::firstId(day, part.shift);
        used.bind(1, first).bind(2, FindIndex::lastId(day, part.shift));
        if (used.step() != SQLITE_ROW)
            return std::nullopt;
        // With a shift of 4 a day has 16 ids. If the highest used is first + 11, 12 are taken, and
        // 5 more make 17, which does not fit. Gaps below the highest id are not counted as free,
        // because applyAdds() numbers on from it.
        const qint64 taken = used.isNull(0) ? 0 : used.integer(0) - first + 1;
        used.reset();
        if (taken + days.integer(1) > room)
            return false;
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return true;
}

bool FindIndexSync::catchUp(const QString &sourceName, const std::function<bool()> &keepGoing)
{
    stats_ = {};
    error_.clear();
    errorCode_ = 0;
    if (!stage())
        return fail();
    // The comparison reads both sides in one snapshot.
    if (!db_.exec("BEGIN"))
        return fail();
    std::optional<FindIndex::Part> part = FindIndex::part(db_, sourceName);
    bool rebuild = false;
    if (!merge(sourceName, part, &rebuild))
        return fail();
    if (!rebuild && part && stats_.added > 0) {
        const std::optional<bool> fits = fitsShift(*part);
        if (!fits)
            return fail();
        rebuild = !*fits;
    }
    // Stages the whole source as adds, in the same transaction and so from the same snapshot. The
    // counts start over, or files would be counted twice.
    if (rebuild) {
        bool extra = false;
        stats_ = {};
        if (!stage() || !merge(sourceName, std::nullopt, &extra))
            return fail();
    }
    if (!db_.exec("COMMIT"))
        return fail();
    return apply(sourceName, part, rebuild, keepGoing);
}

bool FindIndexSync::apply(const QString &sourceName, std::optional<FindIndex::Part> part,
                          bool rebuild, const std::function<bool()> &keepGoing)
{
    bool stopped = false;
    // Commits what is done and opens the next transaction. On a stop no transaction is left open,
    // so nothing needs rolling back.
    const auto step = [&] {
        if (!db_.exec("COMMIT"))
            return false;
        ++stats_.commits;
        if (keepGoing && !keepGoing()) {
            stopped = true;
            return false;
        }
        return db_.exec("BEGIN IMMEDIATE");
    };
    if (!db_.exec("BEGIN IMMEDIATE"))
        return fail();
    // The old part goes in the same transaction in which its successor is created. If the pass
    // stops during the refill, the next one finds the remaining files as plain adds.
    if (rebuild && part) {
        if (!FindIndex::dropPart(db_, *part))
            return fail();
        part.reset();
        stats_.rebuilt = true;
    }
    if (!part) {
        // The busiest day sets the new part's shift. A source without files gets no part, and
        // nothing is written for it.
        const std::optional<qint64> most = maxAddsPerDay();
        if (!most)
            return fail();
        if (*most > 0) {
            part = FindIndex::createPart(db_, sourceName, chooseShift(*most));
            if (!part)
                return fail();
        }
    }
    // Counts marks and adds together: with 1000 rows per commit and 300 marks, the first commit
    // comes after 700 adds.
    int done = 0;
    // A stop returns without fail(), so error_ keeps the empty text that catchUp() gave it.
    if (part && (!applyMarks(*part, done, step) || !applyAdds(*part, done, step)))
        return stopped ? false : fail();
    bool empty = false;
    if (part && (!partIsEmpty(*part, &empty) || (empty && !FindIndex::dropPart(db_, *part))))
        return fail();
    if (!db_.exec("COMMIT"))
        return fail();
    ++stats_.commits;
    // Gives back freed pages; the index is already committed, so the result does not matter.
    db_.exec("PRAGMA find.incremental_vacuum");
    return true;
}

bool FindIndexSync::applyMarks(const FindIndex::Part &part, int &done, const std::function<bool()> &step)
{
    // The FTS5 'delete' command goes into the column named like the table, so the schema prefix is
    // cut off. FTS5 needs the very text that was indexed, here for the mark's column alone.
    const QByteArray words = FindIndex::table('w', part.id);
    const QByteArray column = words.mid(words.indexOf('.') + 1);
    Statement remove = db_.prepare(("INSERT INTO " + words + " (" + column
                                    + ", rowid, t, f) VALUES ('delete', ?1, '', ?2)").constData());
    Statement insert = db_.prepare(("INSERT INTO " + words + " (rowid, t, f) VALUES (?1, '', ?2)").constData());
    Statement keep = db_.prepare(sql("UPDATE ", part, 'd', " SET new = ?2 WHERE id = ?1").constData());
    Statement next = db_.prepare("SELECT id, new FROM temp.find_marks WHERE id > ?1 ORDER BY id LIMIT ?2");
    if (!remove.valid() || !insert.valid() || !keep.valid() || !next.valid())
        return false;
    const QByteArray mark(FindIndex::newMark);
    qint64 after = -1;
    for (;;) {
        next.bind(1, after).bind(2, qint64(batch));
        std::vector<std::pair<qint64, bool>> rows;
        int rc;
        while ((rc = next.step()) == SQLITE_ROW)
            rows.emplace_back(next.integer(0), next.integer(1) != 0);
        next.reset();
        if (rc != SQLITE_DONE)
            return false;
        if (rows.empty())
            return true;
        // find_marks lists only files whose mark changed, so the indexed value is the opposite of
        // fresh. For a file no longer new, the mark is deleted and an empty text put in.
        for (const auto &[id, fresh] : rows) {
            // Only the mark's posting goes; the words of the file stay. The
            // empty row put back keeps the table's row count right.
            remove.bind(1, id).bind(2, fresh ? QByteArray("") : mark);
            insert.bind(1, id).bind(2, fresh ? mark : QByteArray(""));
            keep.bind(1, id).bind(2, qint64(fresh));
            if (!remove.run() || !insert.run() || !keep.run())
                return false;
            if (++done % rowsPerCommit_ == 0 && !step())
                return false;
        }
        after = rows.back().first;
    }
}

bool FindIndexSync::applyAdds(const FindIndex::Part &part, int &done, const std::function<bool()> &step)
{
    Statement words = db_.prepare(sql("INSERT INTO ", part, 'w', " (rowid, t, f) VALUES (?1, ?2, ?3)").constData());
    Statement names = db_.prepare(sql("INSERT INTO ", part, 't', " (rowid, x) VALUES (?1, ?2)").constData());
    Statement keys = db_.prepare(
        sql("INSERT INTO ", part, 'd', " (id, path, name, new, date) VALUES (?1, ?2, ?3, ?4, ?5)").constData());
    Statement used = db_.prepare(sql("SELECT max(id) FROM ", part, 'd', " WHERE id BETWEEN ?1 AND ?2").constData());
    Statement newPath = db_.prepare("INSERT INTO find.paths (part, path) VALUES (?1, ?2)");
    Statement paths = db_.prepare("SELECT path, id FROM find.paths WHERE part = ?1");
    Statement next = db_.prepare("SELECT day, seq, path, date, name, description, new FROM temp.find_adds"
                                 " WHERE (day, seq) > (?1, ?2) ORDER BY day, seq LIMIT ?3");
    if (!words.valid() || !names.valid() || !keys.valid() || !used.valid() || !newPath.valid()
        || !paths.valid() || !next.valid())
        return false;
    // The part's known paths are loaded once; a path met for the first time gets its row and joins
    // the map, so it is not inserted again.
    QHash<QByteArray, qint64> pathIds;
    paths.bind(1, part.id);
    while (paths.step() == SQLITE_ROW)
        pathIds.insert(columnBytes(paths, 0), paths.integer(1));
    std::unordered_map<qint64, qint64> nextId; // of each day met
    const QByteArray mark(FindIndex::newMark);
    // Day 0 holds the files without a plain date, so the paging starts below it.
    qint64 afterDay = -1, afterSeq = -1;
    for (;;) {
        struct Row {
            qint64 day;
            QByteArray path, date, name, description;
            bool fresh, datePlain;
        };
        std::vector<Row> rows;
        next.bind(1, afterDay).bind(2, afterSeq).bind(3, qint64(batch));
        int rc;
        while ((rc = next.step()) == SQLITE_ROW) {
            rows.push_back({next.integer(0), columnBytes(next, 2), columnBytes(next, 3),
                            columnBytes(next, 4), columnBytes(next, 5), next.integer(6) != 0,
                            next.isNull(3)});
            afterDay = next.integer(0);
            afterSeq = next.integer(1);
        }
        next.reset();
        if (rc != SQLITE_DONE)
            return false;
        if (rows.empty())
            return true;
        for (const Row &row : rows) {
            auto path = pathIds.find(row.path);
            if (path == pathIds.end()) {
                newPath.bind(1, part.id).bind(2, row.path);
                if (!newPath.run())
                    return false;
                // Read at once, because the inserts below change the last rowid.
                path = pathIds.insert(row.path, sqlite3_last_insert_rowid(db_.handle()));
            }
            auto id = nextId.find(row.day);
            if (id == nextId.end()) {
                // The first file of a day looks up the highest id in use; later ones count on in
                // memory. If the day starts at 160 and 162 is the highest, the new file gets 163.
                const qint64 first = FindIndex::firstId(row.day, part.shift);
                used.bind(1, first).bind(2, FindIndex::lastId(row.day, part.shift));
                if (used.step() != SQLITE_ROW)
                    return false;
                id = nextId.emplace(row.day, used.isNull(0) ? first : used.integer(0) + 1).first;
                used.reset();
            }
            const qint64 rowId = id->second++;
            keys.bind(1, rowId).bind(2, path.value()).bind(3, row.name).bind(4, qint64(row.fresh));
            if (row.datePlain)
                keys.bindNull(5);
            else
                keys.bind(5, row.date);
            words.bind(1, rowId).bind(2, row.name + ' ' + row.description).bind(3, row.fresh ? mark : QByteArray(""));
            names.bind(1, rowId).bind(2, row.name);
            if (!keys.run() || !words.run() || !names.run())
                return false;
            // Counted after the third insert, so that a commit does not separate the three rows of
            // one file.
            if (++done % rowsPerCommit_ == 0 && !step())
                return false;
        }
    }
}

bool FindIndexSync::partIsEmpty(const FindIndex::Part &part, bool *empty)
{
    Statement query = db_.prepare(sql("SELECT 1 FROM ", part, 'd', " LIMIT 1").constData());
    const int rc = query.step();
    *empty = rc == SQLITE_DONE;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Drops the parts in one transaction, so after a failure the rollback leaves the index with its
// rows.
bool FindIndexSync::dropAll()
{
    error_.clear();
    errorCode_ = 0;
    const auto parts = FindIndex::parts(db_);
    if (!parts || !db_.exec("BEGIN IMMEDIATE"))
        return fail();
    for (const FindIndex::Part &part : *parts)
        if (!FindIndex::dropPart(db_, part))
            return fail();
    if (!db_.exec("COMMIT"))
        return fail();
    db_.exec("PRAGMA find.incremental_vacuum");
    return true;
}

} // namespace tarnwick
