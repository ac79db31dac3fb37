/*
 * Adds, marks, reads and deletes the rows of FILES.DB through the catalogue's connection. A row is
 * keyed by source, path, date and file name, with the date held as ISO text that dateKey() and
 * dateFromKey() convert. markOrAdd() handles one file per call with a statement prepared on the
 * first call and reused afterwards. The methods that report a failure first put the connection's
 * error text in the catalogue.
 */
#include "FileTable.h"

namespace tarnwick {

QString dateKey(const QDate &date)
{
    // An invalid date becomes an empty but non-null string, so a file without a date still has a
    // definite key text.
    return date.isValid() ? date.toString(Qt::ISODate) : QString(QLatin1String(""));
}

QDate dateFromKey(const QString &text)
{
    // Text that is no ISO date gives an invalid QDate too, so its wording is not kept in the
    // record.
    return text.isEmpty() ? QDate() : QDate::fromString(text, Qt::ISODate);
}

namespace {
constexpr const char *selectFields =
    "SELECT \"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\","
    " \"Description\" FROM files.FILES";

FileRecord readFile(const Statement &row)
{
    FileRecord r;
    r.sourceName = row.text(0);
    r.pathName = row.text(1);
    r.date = dateFromKey(row.text(2));
    r.fileName = row.text(3);
    if (!row.isNull(4))
        r.seenInLastUpload = int(row.integer(4));
    r.description = row.text(5);
    return r;
}
} // namespace

FileTable::Mark FileTable::markOrAdd(const FileRecord &r)
{
    // One statement does the lookup: a new key is added with the default 0,
    // a known one is set to 1 unless it is 1 already (then nothing is written).
    if (!upsert_.valid()) {
        upsert_ = cat_.database().prepare(
            "INSERT INTO files.FILES (\"Source Name\", \"Path Name\", \"File Name\", \"Date\","
            " \"Description\") VALUES (?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT (\"Source Name\", \"Path Name\", \"Date\", \"File Name\") DO UPDATE SET"
            " \"Seen In Last Upload\" = 1 WHERE \"Seen In Last Upload\" IS NOT 1"
            " RETURNING \"Seen In Last Upload\"");
        if (!upsert_.valid()) {
            cat_.setLastError(cat_.database().errorText());
            return Mark::Failed;
        }
    }
    upsert_.bind(1, r.sourceName)
        .bind(2, r.pathName)
        .bind(3, r.fileName)
        .bind(4, dateKey(r.date))
        .bind(5, r.description);
    Mark mark = Mark::Unchanged;
    int rc = upsert_.step();
    if (rc == SQLITE_ROW) {
        // RETURNING gives the flag as it stands after the write: 0 for an inserted row, 1 for an
        // updated one. A key already at 1 fails the WHERE, returns no row and stays Unchanged.
        mark = upsert_.isNull(0) || upsert_.integer(0) != 1 ? Mark::Added : Mark::Marked;
        // Steps on past the returned row, since SQLITE_DONE confirms that the statement finished.
        rc = upsert_.step();
    }
    if (rc != SQLITE_DONE) {
        cat_.setLastError(cat_.database().errorText());
        mark = Mark::Failed;
    }
    // The error text is taken before this reset, which readies the statement for the next file.
    upsert_.reset();
    return mark;
}

std::optional<FileRecord> FileTable::find(const QString &sourceName, const QString &pathName,
                                          const QDate &date, const QString &fileName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields)
         + " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 AND \"Date\" = ?3"
           " AND \"File Name\" = ?4")
            .constData());
    query.bind(1, sourceName).bind(2, pathName).bind(3, dateKey(date)).bind(4, fileName);
    // The four columns are the table's unique key, so one step settles it.
    if (query.step() == SQLITE_ROW)
        return readFile(query);
    return std::nullopt;
}

std::optional<std::vector<FileRecord>> FileTable::ofCategory(const QString &sourceName,
                                                             const QString &pathName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields)
         + " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
           " ORDER BY \"Source Name\", \"Path Name\", \"Date\", \"File Name\"")
            .constData());
    query.bind(1, sourceName).bind(2, pathName);
    std::vector<FileRecord> records;
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        records.push_back(readFile(query));
    // The loop also ends on an error; the rows read so far are then dropped instead of passing for
    // the whole category.
    if (rc != SQLITE_DONE) {
        cat_.setLastError(cat_.database().errorText());
        return std::nullopt;
    }
    return records;
}

std::optional<qint64> FileTable::count()
{
    Statement query = cat_.database().prepare("SELECT count(*) FROM files.FILES");
    if (query.step() == SQLITE_ROW)
        return query.integer(0);
    cat_.setLastError(cat_.database().errorText());
    return std::nullopt;
}

bool FileTable::deleteSource(const QString &sourceName)
{
    Statement del = cat_.database().prepare("DELETE FROM files.FILES WHERE \"Source Name\" = ?1");
    del.bind(1, sourceName);
    if (del.run())
        return true;
    cat_.setLastError(cat_.database().errorText());
    return false;
}

bool FileTable::deleteAll()
{
    if (cat_.database().exec("DELETE FROM files.FILES"))
        return true;
    cat_.setLastError(cat_.database().errorText());
    return false;
}

} // namespace tarnwick
