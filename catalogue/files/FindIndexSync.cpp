/*
 * Compares one source's rows in FILES.DB with its part of the index and writes the difference, or
 * builds the part anew. open() has to come first, as the other methods use the schemas "files" and
 * "find" that it attaches. catchUp() goes straight to build() when there is no part; otherwise
 * stage() and merge() collect changes in temporary tables, fitsShift() checks the room for new
 * ids, and either apply() or build() writes through a FindPartWriter. Both commit by way of step()
 * and finish(). Errors pass through fail() or failWith(), which keep the message and code and roll
 * back an open transaction.
 */
#include "catalogue/files/FindIndexSync.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FindKeyOrder.h"
#include "catalogue/files/FindPartWriter.h"

#include <algorithm>
#include <climits>

#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <unordered_map>

namespace tarnwick {

namespace {
// How many staged rows apply() holds in memory at a time; commits are counted separately.
constexpr int batch = 512;

// Holds copies of the bytes, since SQLite's own column memory does not outlive the next step of
// the statement.
struct Key {
    QByteArray path;
    QByteArray date;
    QByteArray name;
};

// Room for twice the most files of one day, so the ids of later imports
// fit without a rebuild. More room leaves wider gaps between the ids of a
// word's files, and FTS5 writes each gap as a varint: four times cost the
// full-text tables about 3 % more.
int chooseShift(qint64 mostInADay)
{
    // With 100 files on the fullest day 200 ids are wanted: 7 bits give 128, too few, so the
    // result is 8 bits with 256. Up to 8 files a day stay at the minimum of 4 bits.
    int bits = 4;
    // The cap keeps ids within 63 bits: the last day of year 9999 is below 2^22, and 22 + 40 bits
    // make 62.
    while (bits < FindIndex::maxShift && (qint64(1) << bits) < mostInADay * 2)
        ++bits;
    return bits;
}
} // namespace

bool FindIndexSync::open(const Aliases &aliases, bool *remade)
{
    Database &db = db_;
    *remade = false;
    error_.clear();
    errorCode_ = 0;
    const auto refused = [this](const QString &why) {
        error_ = why;
        return false;
    };
    // The main database is an empty one in memory; both files are attached to it. SQLITE_OPEN_URI
    // is what lets the attached names carry "?mode=".
    if (!db.open(QStringLiteral(":memory:"),
                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX))
        return refused(db.lastError());
    // Lets SQL group and sort by the same day numbers that the row ids use. NULL gives day 0, like
    // a blank date.
    sqlite3_create_function_v2(
        db.handle(), "findday", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **values) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
            const int size = sqlite3_value_bytes(values[0]);
            sqlite3_result_int64(context, text ? FindIndex::day(QByteArrayView(text, size)) : 0);
        },
        nullptr, nullptr, nullptr);
    // A pass stages its rows in the temporary database and merges segments
    // of the full-text tables: 64 MB of cache each, instead of 2.
    db.exec("PRAGMA temp.cache_size = -65536");
    const QString tables = TableFilesCatalogue(aliases).path(Table::Files);
    if (!QFileInfo::exists(tables))
        return refused(QStringLiteral("%1: the file does not exist.").arg(tables));
    if (db.refuses(tables))
        return refused(db.lastError());
    bool readable =
        db.attach(QUrl::fromLocalFile(tables).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro", "files");
    Statement probe;
    if (readable) {
        // Returns no row, but shows that the table FILES is there and can be read.
        probe = db.prepare("SELECT 1 FROM files.FILES LIMIT 0");
        readable = probe.valid() && probe.step() == SQLITE_DONE;
    }
    if (!readable)
        return refused(QStringLiteral("%1: %2.").arg(tables, db.lastError()));
    probe = Statement();
    const QString file = FindIndex::path(aliases);
    FindIndex::Attached attached = FindIndex::attach(db, file, true);
    if (attached) {
        db.exec("PRAGMA find.cache_size = -65536");
        if (FindIndex::isCurrent(db))
            return true;
        // An attached file that is not current is let go here and replaced below. If attaching
        // failed, the file is replaced only when the code says it is damaged or no database; after
        // other errors, such as a lock, it stays untouched.
        FindIndex::detach(db);
    } else if (const int code = db.errorCode() & 0xff; code != SQLITE_NOTADB && code != SQLITE_CORRUPT) {
        return refused(attached.error);
    }
    if (!FindIndex::remove(file))
        return refused(QStringLiteral("%1: the damaged index cannot be removed.").arg(file));
    *remade = true;
    // The file is gone now, so attach() creates it with the current schema.
    if (attached = FindIndex::attach(db, file, true); !attached)
        return refused(attached.error);
    db.exec("PRAGMA find.cache_size = -65536");
    if (FindIndex::isCurrent(db))
        return true;
    return refused(QStringLiteral("%1: the index cannot be made (%2).").arg(file, db.lastError()));
}

bool FindIndexSync::fail(const FindPartWriter *writer)
{
    // Damaged keys are found by the writer and not by SQLite, so the connection's own error would
    // not name them.
    if (writer && writer->damaged())
        return failWith({SQLITE_CORRUPT, QStringLiteral("the index's keys of the files are damaged")});
    // Taken before the rollback, which would replace the connection's last error with its own
    // result.
    error_ = db_.lastError();
    errorCode_ = db_.errorCode();
    // Zero means that a transaction is open. SQLite ends some failed transactions by itself, and
    // then there is nothing to roll back.
    if (sqlite3_get_autocommit(db_.handle()) == 0)
        db_.exec("ROLLBACK");
    return false;
}

bool FindIndexSync::failWith(const FindStreamError &error)
{
    // Code 0 means that reading the keys did not fail, so the error is the connection's. fail()
    // comes back here only with SQLITE_CORRUPT, so the two do not call each other without end.
    if (error.code == 0)
        return fail();
    error_ = QStringLiteral("%1: %2.").arg(QString::fromUtf8(sqlite3_db_filename(db_.handle(), "find")), error.text);
    errorCode_ = error.code;
    if (sqlite3_get_autocommit(db_.handle()) == 0)
        db_.exec("ROLLBACK");
    return false;
}

std::optional<std::map<QString, FindIndexSync::Counts>> FindIndexSync::tableCounts()
{
    // IS 0 gives 1 or 0 even for NULL, so the sum counts the new files: the values 1, 0 and NULL
    // make 3 rows, 1 of them new.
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
        FindStreamError error;
        FindKeys keys(db_, part, error);
        // Looked up before the walk, so a part without keys still gets an entry with zero counts.
        Counts &count = counts[part.sourceName];
        if (!keys.forEach(0, LLONG_MAX, [&count](qint64, const FindKey &key) {
                ++count.rows;
                count.fresh += key.fresh ? 1 : 0;
            })) {
            failWith(error);
            return std::nullopt;
        }
    }
    return counts;
}

bool FindIndexSync::stage()
{
    // The tables outlast a pass on the same connection. They are emptied below, so the numbering
    // can start again.
    seq_ = 0;
    // Kept in the order they are written in: by day, then as found.
    return db_.exec("CREATE TEMP TABLE IF NOT EXISTS find_adds (day INTEGER NOT NULL, seq INTEGER NOT NULL,"
                    " path TEXT NOT NULL, date TEXT NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,"
                    " new INTEGER NOT NULL, PRIMARY KEY (day, seq)) WITHOUT ROWID")
        && db_.exec("CREATE TEMP TABLE IF NOT EXISTS find_marks (id INTEGER PRIMARY KEY,"
                    " new INTEGER NOT NULL)")
        && db_.exec("DELETE FROM temp.find_adds") && db_.exec("DELETE FROM temp.find_marks");
}

// Walks two sorted lists side by side. With a, b, d in FILES.DB and a, d in the index, b is
// staged. With a, c, d in the index, b is staged too, but then d meets c, which FILES.DB lacks,
// and `*extra` ends the walk. Rows staged until then are not used, as build() reads the table
// itself.
bool FindIndexSync::merge(const QString &sourceName, const FindIndex::Part &part, bool *extra)
{
    *extra = false;
    // The order must be the one FindKeyOrder gives the part's keys; otherwise equal keys would
    // pass each other and look like missing or extra rows.
    Statement files = db_.prepare(
        "SELECT \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\" IS 0, \"Description\""
        " FROM files.FILES WHERE \"Source Name\" = ?1 ORDER BY \"Path Name\", \"Date\", \"File Name\"");
    Statement add = db_.prepare("INSERT INTO temp.find_adds (day, seq, path, date, name, description, new)"
                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    Statement mark = db_.prepare("INSERT INTO temp.find_marks (id, new) VALUES (?1, ?2)");
    if (!files.valid() || !add.valid() || !mark.valid())
        return false;
    files.bind(1, sourceName);
    const std::optional<FindKeyOrder> index = FindKeyOrder::read(db_, part, keysError_);
    if (!index)
        return false;

    Key fileKey;
    const auto read = [](const Statement &row, Key &key) {
        key.path = columnBytes(row, 0);
        key.date = columnBytes(row, 1);
        key.name = columnBytes(row, 2);
    };
    std::size_t at = 0;
    const std::size_t end = index->size();
    int fileRc = files.step();
    if (fileRc == SQLITE_ROW)
        read(files, fileKey);
    while (fileRc == SQLITE_ROW || at < end) {
        // Below 0 the file is missing from the index, above 0 the index has a key that the table
        // lacks. A list that has run out counts as coming after the other.
        const int order = fileRc != SQLITE_ROW ? 1 : at >= end ? -1 : index->fileAgainst(at, fileKey.path, fileKey.date, fileKey.name);
        if (order > 0) {
            *extra = true;
            return true;
        }
        // The statement stands on a row here, since an order of 0 or less needs one.
        const bool fresh = files.integer(3) != 0;
        if (order < 0) {
            // The running number keeps files of one day apart in the staging table's key.
            add.bind(1, FindIndex::day(fileKey.date)).bind(2, ++seq_).bind(3, fileKey.path).bind(4, fileKey.date);
            add.bind(5, fileKey.name).bind(6, columnBytes(files, 4)).bind(7, qint64(fresh));
            if (!add.run())
                return false;
            ++stats_.added;
        } else {
            if (fresh != index->fresh(at)) {
                mark.bind(1, index->id(at)).bind(2, qint64(fresh));
                if (!mark.run())
                    return false;
                ++stats_.marksChanged;
            }
            // A matched key is used up on both sides; after an add only the table moves on, and
            // the same key is compared with the next file.
            ++at;
        }
        if ((fileRc = files.step()) == SQLITE_ROW)
            read(files, fileKey);
    }
    return fileRc == SQLITE_DONE;
}

// Tells whether the staged files still fit into the ids of their days. If they do not, new ids
// would run into the next day's range, so the caller rebuilds with another shift.
std::optional<bool> FindIndexSync::fitsShift(const FindIndex::Part &part)
{
    Statement days = db_.prepare("SELECT day, count(*) FROM temp.find_adds GROUP BY day");
    FindKeys keys(db_, part, keysError_);
    if (!days.valid())
        return std::nullopt;
    const qint64 room = qint64(1) << part.shift;
    int rc;
    while ((rc = days.step()) == SQLITE_ROW) {
        const qint64 day = days.integer(0);
        const std::optional<qint64> used = keys.lastOfDay(day);
        if (!used)
            return std::nullopt;
        // With a shift of 4, day 10 has the ids 160 to 175. If 171 is the last one used, 12 are
        // taken: 4 more files fit, 5 do not. A negative `*used` means an empty day, as 0 is itself
        // a valid id.
        const qint64 taken = *used < 0 ? 0 : *used - FindIndex::firstId(day, part.shift) + 1;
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
    const std::optional<FindIndex::Part> part = FindIndex::part(db_, sourceName);
    if (!part)
        return build(sourceName, std::nullopt, keepGoing);
    if (!stage())
        return fail();
    keysError_ = {};
    // The comparison reads both sides in one snapshot.
    if (!db_.exec("BEGIN"))
        return fail();
    bool extra = false;
    if (!merge(sourceName, *part, &extra))
        return failWith(keysError_);
    bool fits = true;
    if (!extra && stats_.added > 0) {
        const std::optional<bool> room = fitsShift(*part);
        if (!room)
            return failWith(keysError_);
        // Adding is skipped as a question when only marks changed, since those keep their ids.
        fits = *room;
    }
    // Ends the read transaction but keeps the staged rows. The write lock is first taken in
    // build() or apply().
    if (!db_.exec("COMMIT"))
        return fail();
    if (extra || !fits)
        return build(sourceName, part, keepGoing);
    return apply(*part, keepGoing);
}

// Commits, and asks whether to go on; false when not (or the commit failed).
bool FindIndexSync::step(FindPartWriter &writer, const std::function<bool()> &keepGoing, bool *stopped)
{
    // The writer may still hold rows, so it is flushed before the commit. The commit comes before
    // the question: if the answer is no, the rows are kept, no transaction is open and no error is
    // set.
    if (!writer.flush() || !db_.exec("COMMIT"))
        return false;
    ++stats_.commits;
    if (keepGoing && !keepGoing()) {
        *stopped = true;
        return false;
    }
    return db_.exec("BEGIN IMMEDIATE");
}

bool FindIndexSync::finish(FindPartWriter *writer)
{
    if ((writer && !writer->flush()) || !db_.exec("COMMIT"))
        return fail(writer);
    ++stats_.commits;
    // Returns the pages that dropped tables left free, which works because create() chose
    // incremental auto_vacuum. The result is ignored, as the index is already committed.
    db_.exec("PRAGMA find.incremental_vacuum");
    return true;
}

bool FindIndexSync::build(const QString &sourceName, const std::optional<FindIndex::Part> &old,
                          const std::function<bool()> &keepGoing)
{
    // Cleared again because merge() may have counted rows that are now written from the table
    // instead.
    stats_ = {};
    // Dates that findday() cannot read all fall on day 0, so that day can be the fullest one.
    Statement most = db_.prepare("SELECT max(n) FROM (SELECT count(*) AS n FROM files.FILES"
                                 " WHERE \"Source Name\" = ?1 GROUP BY findday(\"Date\"))");
    most.bind(1, sourceName);
    if (most.step() != SQLITE_ROW)
        return fail();
    const qint64 mostInADay = most.integer(0);
    most = Statement();
    if (!db_.exec("BEGIN IMMEDIATE"))
        return fail();
    // Dropping the old part shares a transaction with the first new rows, so until that commit a
    // search still sees the old part.
    if (old) {
        if (!FindIndex::dropPart(db_, *old))
            return fail();
        stats_.rebuilt = true;
    }
    // A day that occurs has at least one file, so 0 means the source has no rows. Only the drop,
    // if there was one, is left to commit.
    if (mostInADay == 0)
        return finish(nullptr);
    const std::optional<FindIndex::Part> part = FindIndex::createPart(db_, sourceName, chooseShift(mostInADay));
    if (!part)
        return fail();
    FindPartWriter writer(db_, *part);
    // Straight from the table, sorted by day: one read, no staging. The read
    // goes on across the commits, on the snapshot it began with.
    Statement rows = db_.prepare("SELECT findday(\"Date\") AS day, \"Path Name\", \"Date\", \"File Name\","
                                 " \"Seen In Last Upload\" IS 0, \"Description\" FROM files.FILES"
                                 " WHERE \"Source Name\" = ?1 ORDER BY day");
    if (!writer.isValid() || !rows.valid())
        return fail();
    rows.bind(1, sourceName);
    bool stopped = false;
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
        if (!writer.add(rows.integer(0), columnBytes(rows, 1), columnBytes(rows, 2), columnBytes(rows, 3),
                        columnBytes(rows, 5), rows.integer(4) != 0))
            return fail(&writer);
        // With 250000 rows per commit, 600000 files are committed after 250000 and 500000, and
        // finish() commits the rest. If the pass stops between, the part stays, and the next
        // catchUp() stages what it lacks.
        if (++stats_.added % rowsPerCommit_ == 0 && !step(writer, keepGoing, &stopped))
            return stopped ? false : fail(&writer);
    }
    if (rc != SQLITE_DONE)
        return fail();
    return finish(&writer);
}

bool FindIndexSync::apply(const FindIndex::Part &part, const std::function<bool()> &keepGoing)
{
    if (!db_.exec("BEGIN IMMEDIATE"))
        return fail();
    FindPartWriter writer(db_, part);
    Statement marks = db_.prepare("SELECT id, new FROM temp.find_marks WHERE id > ?1 ORDER BY id LIMIT ?2");
    Statement adds = db_.prepare("SELECT day, seq, path, date, name, description, new FROM temp.find_adds"
                                 " WHERE (day, seq) > (?1, ?2) ORDER BY day, seq LIMIT ?3");
    if (!writer.isValid() || !marks.valid() || !adds.valid())
        return fail();
    bool stopped = false;
    int done = 0;
    // Marks and adds share one count, so a commit can hold some of both. step() runs only when the
    // count reaches a multiple of rowsPerCommit_.
    const auto counted = [&] { return ++done % rowsPerCommit_ != 0 || step(writer, keepGoing, &stopped); };
    // In batches read afresh after each: the staged rows are read by key.
    for (qint64 after = -1;;) {
        marks.bind(1, after).bind(2, qint64(batch));
        std::vector<std::pair<qint64, bool>> rows;
        int rc;
        while ((rc = marks.step()) == SQLITE_ROW)
            rows.emplace_back(marks.integer(0), marks.integer(1) != 0);
        // Ends the read before the rows are written, as step() may commit in between, and frees
        // the statement for its next bindings.
        marks.reset();
        if (rc != SQLITE_DONE)
            return fail();
        if (rows.empty())
            break;
        for (const auto &[id, fresh] : rows)
            if (!writer.mark(id, fresh) || !counted())
                return stopped ? false : fail(&writer);
        after = rows.back().first;
    }
    // Day and running number together mark the place, since a batch can end in the middle of a
    // day.
    for (qint64 afterDay = -1, afterSeq = -1;;) {
        struct Row {
            qint64 day;
            QByteArray path, date, name, description;
            bool fresh;
        };
        std::vector<Row> rows;
        adds.bind(1, afterDay).bind(2, afterSeq).bind(3, qint64(batch));
        int rc;
        while ((rc = adds.step()) == SQLITE_ROW) {
            rows.push_back({adds.integer(0), columnBytes(adds, 2), columnBytes(adds, 3), columnBytes(adds, 4),
                            columnBytes(adds, 5), adds.integer(6) != 0});
            afterDay = adds.integer(0);
            afterSeq = adds.integer(1);
        }
        adds.reset();
        if (rc != SQLITE_DONE)
            return fail();
        if (rows.empty())
            break;
        for (const Row &row : rows)
            if (!writer.add(row.day, row.path, row.date, row.name, row.description, row.fresh) || !counted())
                return stopped ? false : fail(&writer);
    }
    return finish(&writer);
}

// All parts go in one transaction, so after a failure the index still has every one of them.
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
