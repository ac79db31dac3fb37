/*
 * Runs the browser's queries on the files of one category, chosen by setCategory(). Each query is
 * put together from shared SQL pieces, prepared through prepare(), bound to the current source and
 * path, and stepped to its end or to the first hit. Pages start from a known key instead of a row
 * number, and the two searches count rows as they pass them, so a hit comes with its place in the
 * list. Database errors are kept as text in lastError_.
 */
#include "FileListQuery.h"

#include "FileTable.h"

#include <QLocale>

#include <algorithm>

namespace tarnwick {

namespace {
// The pieces share one numbering: ?1 and ?2 are the category, ?3 and ?4 the key to start from, ?5
// and ?6 the limit and offset. readRow() depends on the column order here.
constexpr const char *rowFields =
    "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\", \"Description\" FROM files.FILES"
    " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2";
constexpr const char *ascending = " ORDER BY \"Date\", \"File Name\"";
constexpr const char *descending = " ORDER BY \"Date\" DESC, \"File Name\" DESC";
// A row value comparison looks at the date first and at the name only when dates are equal:
// ("1996-01-05", "b.zip") comes after ("1996-01-05", "a.zip"). It matches the ORDER BY, which
// paging relies on to neither skip nor repeat a row.
constexpr const char *afterKey = " AND (\"Date\", \"File Name\") > (?3, ?4)";
constexpr const char *beforeKey = " AND (\"Date\", \"File Name\") < (?3, ?4)";

FileListRow readRow(const Statement &row)
{
    FileListRow r;
    r.key.date = row.text(0);
    r.key.fileName = row.text(1);
    // A NULL leaves the optional empty, which must stay distinct from 0, the mark of a new file.
    if (!row.isNull(2))
        r.seenInLastUpload = int(row.integer(2));
    r.description = row.text(3);
    return r;
}

// Gives the column's UTF-8 bytes without copying them. The view points into SQLite's memory and
// holds only until the statement is stepped, reset or finalized.
QByteArrayView columnBytes(sqlite3_stmt *stmt, int column)
{
    // The text call comes before the byte count, so that the count is that of the UTF-8 form.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(stmt, column)) : QByteArrayView();
}
} // namespace

void FileListQuery::setCategory(const QString &sourceName, const QString &pathName)
{
    source_ = sourceName;
    path_ = pathName;
}

Statement FileListQuery::prepare(const char *sql)
{
    Statement statement = cat_.database().prepare(sql);
    if (!statement.valid())
        lastError_ = cat_.database().errorText();
    return statement;
}

std::optional<qint64> FileListQuery::count()
{
    Statement query = prepare("SELECT count(*) FROM files.FILES"
                              " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    // count(*) returns one row even for an empty category, so any other result is an error and not
    // a count of 0.
    if (query.step() == SQLITE_ROW)
        return query.integer(0);
    lastError_ = cat_.database().errorText();
    return std::nullopt;
}

std::optional<std::vector<FileListRow>> FileListQuery::rowsAfter(const std::optional<FileKey> &after,
                                                                 qint64 skip, int limit)
{
    // Without a start key ?3 and ?4 are absent from the SQL, yet the explicit numbers keep the
    // limit at 5 and the offset at 6 in both forms. With rows 0 to 9, the key of row 3, skip 2 and
    // limit 3 give rows 6, 7 and 8.
    const QByteArray sql = QByteArray(rowFields) + (after ? afterKey : "") + ascending
        + " LIMIT ?5 OFFSET ?6";
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    if (after)
        query.bind(3, after->date).bind(4, after->fileName);
    query.bind(5, qint64(limit)).bind(6, skip);
    std::vector<FileListRow> rows;
    // Clamped because a negative limit would turn into a huge size in reserve().
    rows.reserve(std::max(limit, 0));
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        rows.push_back(readRow(query));
    // The loop also stops on an error; the rows read so far are then discarded, so a caller does
    // not take a partial page for the end of the list.
    if (rc != SQLITE_DONE) {
        lastError_ = cat_.database().errorText();
        return std::nullopt;
    }
    return rows;
}

std::optional<std::vector<FileListRow>>
FileListQuery::rowsBefore(const std::optional<FileKey> &before, qint64 skip, int limit)
{
    // Descending order makes LIMIT take the rows nearest to the start key. With the key of row 8,
    // skip 2 and limit 3 the result is rows 5, 4 and 3, in that order; the caller has to turn them
    // round for display.
    const QByteArray sql = QByteArray(rowFields) + (before ? beforeKey : "") + descending
        + " LIMIT ?5 OFFSET ?6";
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    if (before)
        query.bind(3, before->date).bind(4, before->fileName);
    query.bind(5, qint64(limit)).bind(6, skip);
    std::vector<FileListRow> rows;
    rows.reserve(std::max(limit, 0));
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        rows.push_back(readRow(query));
    if (rc != SQLITE_DONE) {
        lastError_ = cat_.database().errorText();
        return std::nullopt;
    }
    return rows;
}

std::optional<FileLocation> FileListQuery::previousNew(const FileKey &current, qint64 currentRow)
{
    // One pass down the key that counts the rows it passes, so the row number
    // of the hit costs no second scan.
    const QByteArray sql = QByteArray(
        "SELECT \"Seen In Last Upload\", \"Date\", \"File Name\" FROM files.FILES"
        " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2")
        + beforeKey + descending;
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_).bind(3, current.date).bind(4, current.fileName);
    sqlite3_stmt *stmt = query.handle();
    // Lowered before each test, so from row 12 the first row read is 11 and a hit on the third is
    // 9. The result is only as good as the currentRow passed in.
    qint64 row = currentRow;
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        --row;
        // SQLite reads a NULL as integer 0, so without the type test a blank value would pass for
        // a new file.
        if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER && sqlite3_column_int64(stmt, 0) == 0)
            return FileLocation{{query.text(1), query.text(2)}, row};
    }
    if (rc != SQLITE_DONE)
        lastError_ = cat_.database().errorText();
    return std::nullopt;
}

std::optional<FileLocation> FileListQuery::findNext(FileColumn column, const QString &value,
                                                    const std::optional<FileKey> &after,
                                                    qint64 afterRow)
{
    // The wanted dates are turned into UTF-8 once, so the loop compares raw bytes and need not
    // decode each row's date.
    QList<QByteArray> datesWanted;
    if (column == FileColumn::Date) {
        for (const QString &key : parseSearchDate(value))
            datesWanted << key.toUtf8();
        // Text that names no date can match no row, so the scan is spared.
        if (datesWanted.isEmpty())
            return std::nullopt;
    }
    // These numbers are the column positions in the SELECT below.
    const int field = column == FileColumn::Date ? 0 : column == FileColumn::FileName ? 1 : 2;
    const QByteArray sql = QByteArray(
        "SELECT \"Date\", \"File Name\", \"Description\" FROM files.FILES"
        " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2")
        + (after ? afterKey : "") + ascending;
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    if (after)
        query.bind(3, after->date).bind(4, after->fileName);
    sqlite3_stmt *stmt = query.handle();
    // Starts one before the first row to be read: -1 makes the first row 0, and afterRow 41 makes
    // the next one 42.
    qint64 row = after ? afterRow : -1;
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        ++row;
        const QByteArrayView bytes = columnBytes(stmt, field);
        // A date has to equal one of the wanted keys in full, while text need only begin with the
        // value: "WIN" finds "winzip.zip".
        const bool match = column == FileColumn::Date
            ? std::any_of(datesWanted.cbegin(), datesWanted.cend(),
                          [&](const QByteArray &wanted) { return bytes == wanted; })
            : QString::fromUtf8(bytes).startsWith(value, Qt::CaseInsensitive);
        if (match)
            return FileLocation{{query.text(0), query.text(1)}, row};
    }
    // Running out of rows ends in SQLITE_DONE, which means not found and records no error.
    if (rc != SQLITE_DONE)
        lastError_ = cat_.database().errorText();
    return std::nullopt;
}

QStringList parseSearchDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QLocale locale = QLocale::system();
    // Tried in this order, so 05/06/96 is 5 June where the system's short format puts the day
    // first.
    for (const QString &format : {locale.dateFormat(QLocale::ShortFormat),
                                  locale.dateFormat(QLocale::LongFormat),
                                  QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (!date.isValid())
            continue;
        // The dates are returned as key texts, ready for findNext() to compare: 31.12.99 under
        // "dd.MM.yy" becomes "1999-12-31" and "2099-12-31".
        QStringList keys{dateKey(date)};
        // QDate reads "yy" as 19yy.
        if (!format.contains(QLatin1String("yyyy")) && date.year() < 2000)
            keys << dateKey(date.addYears(100));
        return keys;
    }
    return {};
}

} // namespace tarnwick
