/*
 * Turns reads and changes of SOURCE, CTGRY and FILES into SQL on the catalogue's connection, and
 * the answers back into records. Records are read through readAll(), which pairs a field list with
 * a reader that goes by column number, and first() narrows the result to one. Changes go through
 * change(). These paths settle the catalogue first, so that rows still queued in the import's
 * batch are on the server before a statement looks at them. The import's own records go through
 * that batch instead: put() and queue() add to it, and flush() sends it.
 */
#include "catalogue/server/PgTables.h"

#include "catalogue/server/PgSchema.h"

namespace tarnwick {

namespace {

using pg::Param;
using pg::Result;

// readSource() takes these by number, 0 for rowid to 9 for the interleave; a column added in the
// middle shifts all that follow.
constexpr const char *sourceFields =
    "SELECT rowid, \"Source Name\", \"Source Description\", \"Selected\", \"Last Import Date\","
    " \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\", \"Import Routine #\","
    " \"Import Interleave\" FROM \"SOURCE\"";

// ofSource() has a SELECT of its own with the same four places, as both are read by
// readCategory().
constexpr const char *categoryFields =
    "SELECT \"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\" FROM \"CTGRY\"";

constexpr const char *fileFields =
    "SELECT \"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\","
    " \"Description\" FROM \"FILES\"";

// Goes through the text key so that a blank date becomes -infinity, as FILES stores it. Sent as
// NULL it would match no row, since "Date" = NULL is never true.
Param dateParam(const QDate &date)
{
    return pg::serverDate(dateKey(date).toLatin1());
}

SourceRecord readSource(const Result &r, int row)
{
    SourceRecord s;
    s.id = r.integer(row, 0);
    s.sourceName = r.text(row, 1);
    s.sourceDescription = r.text(row, 2);
    s.selected = r.text(row, 3);
    // A blank date is NULL in SOURCE, unlike in FILES, so it is tested here and not passed through
    // dateKeyFromServer().
    s.lastImportDate = r.isNull(row, 4) ? QDate() : QDate::fromString(r.text(row, 4), Qt::ISODate);
    s.importElapsedTime = r.text(row, 5);
    s.internetAddress = r.text(row, 6);
    s.importName = r.text(row, 7);
    s.importRoutine = r.text(row, 8);
    s.importInterleave = int(r.integer(row, 9));
    return s;
}

CategoryRecord readCategory(const Result &r, int row)
{
    return {r.text(row, 0), r.text(row, 1), r.text(row, 2), r.text(row, 3)};
}

FileRecord readFile(const Result &r, int row)
{
    FileRecord f;
    f.sourceName = r.text(row, 0);
    f.pathName = r.text(row, 1);
    // Undoes dateParam(): the server's text becomes a date key again, with -infinity as the blank
    // one.
    f.date = dateFromKey(pg::dateKeyFromServer(r.bytes(row, 2)));
    f.fileName = r.text(row, 3);
    // A NULL leaves the record's initial value in place, so "not set" is not mistaken for a number
    // sent by the server.
    if (!r.isNull(row, 4))
        f.seenInLastUpload = int(r.integer(row, 4));
    f.description = r.text(row, 5);
    return f;
}

// Runs a SELECT and turns each row into a record with `read`. A failure gives nullopt, while a
// query that finds nothing gives an empty vector; first() relies on that difference.
template <class Record>
std::optional<std::vector<Record>> readAll(PgCatalogue &cat, const QByteArray &sql, const pg::Params &params,
                                           Record (*read)(const Result &, int))
{
    if (!cat.settle())
        return std::nullopt;
    const Result result = cat.connection().exec(sql.constData(), params);
    if (!result.ok()) {
        cat.fail();
        return std::nullopt;
    }
    std::vector<Record> records;
    records.reserve(std::size_t(result.rows()));
    for (int row = 0; row < result.rows(); ++row)
        records.push_back(read(result, row));
    cat.succeed();
    return records;
}

// Passes a failure on as failed() and an empty result as notFound(). Of several rows the first
// counts: if the sources with rowid 3 and 7 share a description, findByDescription() gives 3,
// because select() orders by rowid.
template <class Record>
Lookup<Record> first(std::optional<std::vector<Record>> records)
{
    if (!records)
        return Lookup<Record>::failed();
    if (records->empty())
        return Lookup<Record>::notFound();
    return Lookup<Record>::found(std::move(records->front()));
}

// A statement that changes rows; true when the server took it, with how
// many it changed in `rows`.
bool change(PgCatalogue &cat, const char *sql, const pg::Params &params = {}, qint64 *rows = nullptr)
{
    // Queued rows go first; otherwise a DELETE could miss rows that the batch stores after it.
    if (!cat.settle())
        return false;
    const pg::Result result = cat.connection().exec(sql, params);
    if (!result.ok())
        return cat.fail();
    // Set only on success; after a failure the caller's number is unchanged. Zero rows changed is
    // a success too.
    if (rows)
        *rows = result.affectedRows();
    return cat.succeed();
}

} // namespace

// Lets the catalogue's other sources use change(), which is private to this one.
bool changeRows(PgCatalogue &cat, const char *sql, const pg::Params &params, qint64 *rows)
{
    return change(cat, sql, params, rows);
}

// `condition` is put into the SQL as it stands, so it must be fixed text with a leading space, or
// empty; values belong in `params`.
std::optional<std::vector<SourceRecord>> PgSourceTable::select(const char *condition, const pg::Params &params)
{
    return readAll<SourceRecord>(cat_, QByteArray(sourceFields) + condition + " ORDER BY rowid", params,
                                 readSource);
}

std::optional<std::vector<SourceRecord>> PgSourceTable::all()
{
    return select("", {});
}

Lookup<SourceRecord> PgSourceTable::findByName(const QString &sourceName)
{
    return first(select(" WHERE \"Source Name\" = $1", {sourceName}));
}

Lookup<SourceRecord> PgSourceTable::findByDescription(const QString &description)
{
    return first(select(" WHERE \"Source Description\" = $1", {description}));
}

bool PgSourceTable::setSelected(qint64 id, const QString &selected)
{
    return change(cat_, "UPDATE \"SOURCE\" SET \"Selected\" = $1 WHERE rowid = $2", {selected, id});
}

// An invalid date is stored as NULL and so blanks the last import date.
bool PgSourceTable::stampImport(qint64 id, const QString &elapsedTime, const QDate &date)
{
    return change(cat_,
                  "UPDATE \"SOURCE\" SET \"Import Elapsed Time\" = $1, \"Last Import Date\" = $2"
                  " WHERE rowid = $3",
                  {elapsedTime, date.isValid() ? Param(date.toString(Qt::ISODate)) : Param(), id});
}

// Leaves r.id out: the server numbers the row, and the new number is not handed back, as it is by
// PgCatalogue::addSource().
bool PgSourceTable::append(const SourceRecord &r)
{
    return change(cat_,
                  "INSERT INTO \"SOURCE\" (\"Source Name\", \"Source Description\", \"Selected\","
                  " \"Last Import Date\", \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\","
                  " \"Import Routine #\", \"Import Interleave\") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                  {r.sourceName, r.sourceDescription, r.selected,
                   r.lastImportDate.isValid() ? Param(r.lastImportDate.toString(Qt::ISODate)) : Param(),
                   r.importElapsedTime, r.internetAddress, r.importName, r.importRoutine, r.importInterleave});
}

std::optional<std::vector<CategoryRecord>> PgCategoryTable::ofSource(const QString &sourceName)
{
    // Each record's source is the one asked for: not read and decoded again
    // for each of tens of thousands of categories.
    std::optional<std::vector<CategoryRecord>> records = readAll<CategoryRecord>(
        cat_,
        "SELECT NULL, \"Category Name\", \"Path Name\", \"Date Time Modified\" FROM \"CTGRY\""
        " WHERE \"Source Name\" = $1 ORDER BY \"Category Name\"",
        {sourceName}, readCategory);
    // Column 0 was selected as NULL, so the name has to be filled in before the records leave.
    if (records)
        for (CategoryRecord &r : *records)
            r.sourceName = sourceName;
    return records;
}

Lookup<CategoryRecord> PgCategoryTable::find(const QString &sourceName, const QString &categoryName)
{
    return first(readAll<CategoryRecord>(
        cat_, QByteArray(categoryFields) + " WHERE \"Source Name\" = $1 AND \"Category Name\" = $2",
        {sourceName, categoryName}, readCategory));
}

bool PgCategoryTable::put(const CategoryRecord &record)
{
    // Success here means queued. An error the server raises for this record appears only when the
    // batch is sent.
    return cat_.batch().addCategory(record) ? cat_.succeed() : cat_.fail(cat_.batch().lastError());
}

bool PgCategoryTable::deleteSource(const QString &sourceName, qint64 *rows)
{
    return change(cat_, "DELETE FROM \"CTGRY\" WHERE \"Source Name\" = $1", {sourceName}, rows);
}

bool PgCategoryTable::deleteAll(qint64 *rows)
{
    return change(cat_, "DELETE FROM \"CTGRY\"", {}, rows);
}

// Queues one file and sends it at once, because the caller wants to know what became of this very
// record. An import of many files uses queue() and flush() and saves the round trips.
FileMark PgFileTable::markOrAdd(const FileRecord &record)
{
    pg::ImportBatch &batch = cat_.batch();
    // The index names the record within the batch, and outcome() needs it; a negative one means
    // that it was not taken.
    const qint64 index = batch.addFile(record);
    if (index < 0 || !batch.flush(true)) {
        cat_.fail(batch.lastError());
        return FileMark::Failed;
    }
    // Read after the flush that produces it, but returned only once settle() has succeeded as
    // well.
    const FileMark mark = batch.outcome(index);
    if (!batch.settle()) {
        cat_.fail(batch.lastError());
        return FileMark::Failed;
    }
    cat_.succeed();
    return mark;
}

bool PgFileTable::queue(const FileRecord &record)
{
    // The index is used only for its sign, so a caller of queue() does not learn whether the file
    // was marked or added.
    return cat_.batch().addFile(record) >= 0 ? cat_.succeed() : cat_.fail(cat_.batch().lastError());
}

bool PgFileTable::flush()
{
    return cat_.batch().flush() ? cat_.succeed() : cat_.fail(cat_.batch().lastError());
}

// A file with a blank date is found as well, since dateParam() sends the value that is stored for
// it.
Lookup<FileRecord> PgFileTable::find(const QString &sourceName, const QString &pathName, const QDate &date,
                                     const QString &fileName)
{
    return first(readAll<FileRecord>(
        cat_,
        QByteArray(fileFields)
            + " WHERE \"Source Name\" = $1 AND \"Path Name\" = $2 AND \"Date\" = $3 AND \"File Name\" = $4",
        {sourceName, pathName, dateParam(date), fileName}, readFile));
}

// Files with a blank date come first, as -infinity is below every other date; files of one date
// follow by name.
std::optional<std::vector<FileRecord>> PgFileTable::ofCategory(const QString &sourceName,
                                                               const QString &pathName)
{
    return readAll<FileRecord>(cat_,
                               QByteArray(fileFields)
                                   + " WHERE \"Source Name\" = $1 AND \"Path Name\" = $2"
                                     " ORDER BY \"Date\", \"File Name\"",
                               {sourceName, pathName}, readFile);
}

// Counts queued files too, as they are settled first. The server goes through the whole table for
// this, so it takes longer as FILES grows.
std::optional<qint64> PgFileTable::count()
{
    if (!cat_.settle())
        return std::nullopt;
    const Result result = cat_.connection().exec("SELECT count(*) FROM \"FILES\"");
    if (!result.ok()) {
        cat_.fail();
        return std::nullopt;
    }
    cat_.succeed();
    return result.integer(0, 0);
}

// What the import's batch knows of the files it read is gone with them.
bool PgFileTable::deleteSource(const QString &sourceName, qint64 *rows)
{
    const bool deleted = change(cat_, "DELETE FROM \"FILES\" WHERE \"Source Name\" = $1", {sourceName}, rows);
    // Comes after change(), which has to settle the batch's queued rows first, and runs whether or
    // not the delete succeeded.
    cat_.batch().forget();
    return deleted;
}

bool PgFileTable::deleteAll(qint64 *rows)
{
    const bool deleted = change(cat_, "DELETE FROM \"FILES\"", {}, rows);
    // In the same order as in deleteSource(): settle and delete, then forget.
    cat_.batch().forget();
    return deleted;
}

} // namespace tarnwick
