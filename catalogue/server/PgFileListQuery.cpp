/*
 * Answers a file browser's questions about one category, taken as the rows of FILES under source_
 * and path_ and ordered by date and then file name. Pages are read up or down from a key, and a
 * row number is the count of rows that sort before a key, so the first row is 0. Nearly all SQL
 * goes through query(), which settles the catalogue first and turns a failure into nullopt with
 * lastError_ set. count() also leaves behind the state that newlyKnownRows() goes on from, so it
 * has to run first.
 */
#include "catalogue/server/PgFileListQuery.h"

#include "catalogue/DateKey.h"

#include "catalogue/server/PgFileCounts.h"
#include "catalogue/server/PgSchema.h"

#include <algorithm>

namespace tarnwick {

namespace {

using pg::Param;
using pg::Result;

// Takes $1 and $2, so parameter lists begin with source_ and path_, and conditions put after this
// text number theirs from $3.
constexpr const char *inCategory = " FROM \"FILES\" WHERE \"Source Name\" = $1 AND \"Path Name\" = $2";
constexpr const char *ascending = " ORDER BY \"Date\", \"File Name\"";
// Both columns are turned round, which makes this the exact reverse of the ascending order even
// among files of one date.
constexpr const char *descending = " ORDER BY \"Date\" DESC, \"File Name\" DESC";
// A row comparison: the name decides only between equal dates. After (2 May, B) come (2 May, C)
// and (3 May, A), but not (2 May, A).
constexpr const char *afterKey = " AND (\"Date\", \"File Name\") > ($3::date, $4::text)";
constexpr const char *beforeKey = " AND (\"Date\", \"File Name\") < ($3::date, $4::text)";
constexpr const char *fromKey = " AND (\"Date\", \"File Name\") >= ($3::date, $4::text)";
constexpr const char *toKey = " AND (\"Date\", \"File Name\") <= ($3::date, $4::text)";

// From this many rows skipped on, they are skipped in the key's index alone,
// not read from the table too.
constexpr qint64 skippedInIndex = 1000;

// Rows of a search read at a time.
constexpr int searchPage = 2000;

Param dateParam(const QString &dateKey)
{
    return pg::serverDate(dateKey.toLatin1());
}

// Reads columns by position, so the SELECT in rows() must keep the order date, name, mark,
// description.
FileListRow readRow(const Result &r, int row)
{
    FileListRow f;
    f.key.date = pg::dateKeyFromServer(r.bytes(row, 0));
    f.key.fileName = r.text(row, 1);
    // A null mark leaves the field at its default rather than being read as 0, the value that
    // previousNew() takes for new.
    if (!r.isNull(row, 2))
        f.seenInLastUpload = int(r.integer(row, 2));
    f.description = r.text(row, 3);
    return f;
}

} // namespace

std::optional<Result> PgFileListQuery::query(const QByteArray &sql, const pg::Params &params)
{
    lastError_.clear();
    if (!cat_.settle()) {
        lastError_ = cat_.lastError();
        return std::nullopt;
    }
    Result result = cat_.connection().exec(sql.constData(), params);
    if (!result.ok()) {
        // fail() comes before lastError() is read, as in kept(), so that the message copied is the
        // one for this failure.
        cat_.fail();
        lastError_ = cat_.lastError();
        return std::nullopt;
    }
    return result;
}

// Counts the category's rows that meet the condition; a negative limit counts them all. The LIMIT
// sits in the inner SELECT, because outside it would apply to the single row that count(*) gives.
std::optional<qint64> PgFileListQuery::countWhere(const char *condition, const pg::Params &keyParams,
                                                  qint64 limit)
{
    pg::Params params{source_, path_};
    params.insert(params.end(), keyParams.begin(), keyParams.end());
    QByteArray sql = QByteArray("SELECT 1") + inCategory + condition;
    if (limit >= 0) {
        // The limit takes the number after the last key parameter: $5 after a date and a name, $3
        // when there are none.
        sql += " LIMIT $" + QByteArray::number(params.size() + 1);
        params.push_back(limit);
    }
    const std::optional<Result> result = query("SELECT count(*) FROM (" + sql + ") AS counted", params);
    if (!result)
        return std::nullopt;
    return result->integer(0, 0);
}

// Nullopt has two meanings here, so callers must look at *failed before they fall back to counting
// rows themselves.
std::optional<pg::CategoryCounts> PgFileListQuery::kept(bool *failed)
{
    lastError_.clear();
    *failed = false;
    if (!cat_.settle()) {
        lastError_ = cat_.lastError();
        *failed = true;
        return std::nullopt;
    }
    std::optional<pg::CategoryCounts> counts = pg::keptCounts(cat_.connection(), source_, path_, failed);
    if (*failed) {
        cat_.fail();
        lastError_ = cat_.lastError();
    }
    return counts;
}

std::optional<qint64> PgFileListQuery::count()
{
    changes_.reset();
    known_.clear();
    bool failed = false;
    if (const std::optional<pg::CategoryCounts> counts = kept(&failed)) {
        // A large category's rows are asked of the sampler under its change count. The sample may
        // still be empty at this point; changes_ then lets newlyKnownRows() ask again for the same
        // state.
        if (counts->rows >= sampledFrom) {
            if (!sampler_)
                sampler_ = std::make_unique<PgRowSampler>(cat_.serverAddress());
            sampler_->request(source_, path_, counts->changes);
            changes_ = counts->changes;
            known_ = sampler_->sample(source_, path_, counts->changes);
        }
        return counts->rows;
    }
    if (failed)
        return std::nullopt;
    return countWhere("", {});
}

std::vector<FileLocation> PgFileListQuery::newlyKnownRows()
{
    // A set changes_ implies that sampler_ exists, since count() sets both together. Once rows are
    // known this returns nothing more, so a caller gets them as new at most once.
    if (!changes_ || !known_.empty())
        return {};
    known_ = sampler_->sample(source_, path_, *changes_);
    if (!known_.empty())
        changes_.reset();
    return known_;
}

std::optional<std::vector<FileListRow>> PgFileListQuery::rowsAfter(const std::optional<FileKey> &after,
                                                                   qint64 skip, int limit)
{
    return rows(after ? afterKey : "", ascending, after, skip, limit);
}

// The rows come nearest first, that is in descending order, and without a key they start from the
// category's last file.
std::optional<std::vector<FileListRow>> PgFileListQuery::rowsBefore(const std::optional<FileKey> &before,
                                                                    qint64 skip, int limit)
{
    return rows(before ? beforeKey : "", descending, before, skip, limit);
}

std::optional<std::vector<FileListRow>> PgFileListQuery::rows(const char *keyCondition, const char *order,
                                                              const std::optional<FileKey> &key, qint64 skip,
                                                              int limit)
{
    pg::Params params{source_, path_};
    if (key) {
        params.push_back(dateParam(key->date));
        params.push_back(key->fileName);
    }
    if (skip >= skippedInIndex && limit > 0) {
        // The rows skipped are counted in the key's index alone; the page
        // then begins at the key found there.
        const QByteArray at = QByteArray::number(params.size() + 1);
        pg::Params keyParams = params;
        keyParams.push_back(skip);
        const std::optional<Result> start = query(QByteArray("SELECT \"Date\", \"File Name\"") + inCategory
                                                      + keyCondition + order + " LIMIT 1 OFFSET $" + at,
                                                  keyParams);
        if (!start)
            return std::nullopt;
        // The skip goes past the last row, so the page is empty, which is not a failure.
        if (start->rows() == 0)
            return std::vector<FileListRow>{};
        // Compares pointers, not text, so callers must pass the ascending or descending constant
        // itself.
        const bool up = order == ascending;
        // The old key is dropped along with its condition, as the key found already lies beyond
        // it. The new one takes $3 and $4 again, and the comparison must include it because it is
        // the page's first row.
        params.resize(2);
        params.push_back(start->bytes(0, 0));
        params.push_back(start->text(0, 1));
        keyCondition = up ? fromKey : toKey;
        skip = 0;
    }
    const QByteArray first = QByteArray::number(params.size() + 1);
    const QByteArray second = QByteArray::number(params.size() + 2);
    params.push_back(qint64(std::max(limit, 0)));
    params.push_back(std::max<qint64>(skip, 0));
    const QByteArray sql = QByteArray("SELECT \"Date\", \"File Name\", \"Seen In Last Upload\", \"Description\"")
        + inCategory + keyCondition + order + " LIMIT $" + first + " OFFSET $" + second;
    const std::optional<Result> result = query(sql, params);
    if (!result)
        return std::nullopt;
    std::vector<FileListRow> found;
    found.reserve(std::size_t(result->rows()));
    for (int row = 0; row < result->rows(); ++row)
        found.push_back(readRow(*result, row));
    return found;
}

// Finds the nearest file before the current one whose mark is 0, along with its row. Kept counts
// can settle it without a search when there are no new files, and otherwise narrow the dates to
// look through.
Lookup<FileLocation> PgFileListQuery::previousNew(const FileKey &current, qint64 currentRow)
{
    bool failed = false;
    const std::optional<pg::CategoryCounts> counts = kept(&failed);
    if (failed)
        return Lookup<FileLocation>::failed();
    pg::Params params{source_, path_, dateParam(current.date), current.fileName};
    QByteArray before = beforeKey;
    if (counts) {
        if (counts->newRows <= 0)
            return Lookup<FileLocation>::notFound();
        // Only the dates the new files lie between are walked: the walk
        // down the key begins at the last of them when that lies before
        // the current row (the server begins where the key comparison says).
        const QString lastNew = pg::dateKeyFromServer(counts->lastNew);
        // Every date up to lastNew is then earlier than the current one, so a plain date limit can
        // replace the key comparison. The parameters shrink to three and firstNew becomes $4;
        // otherwise it is $5.
        if (lastNew < current.date) {
            before = " AND \"Date\" <= $3::date";
            params = {source_, path_, counts->lastNew};
        }
        before += " AND \"Date\" >= $" + QByteArray::number(params.size() + 1) + "::date";
        params.push_back(counts->firstNew);
    }
    const std::optional<Result> result =
        query(QByteArray("SELECT \"Date\", \"File Name\"") + inCategory + before
                  + " AND \"Seen In Last Upload\" = 0" + descending + " LIMIT 1",
              params);
    if (!result)
        return Lookup<FileLocation>::failed();
    if (result->rows() == 0)
        return Lookup<FileLocation>::notFound();
    FileLocation found{{pg::dateKeyFromServer(result->bytes(0, 0)), result->text(0, 1)}, 0};
    const std::optional<qint64> row = rowOf(found.key, current, currentRow);
    if (!row)
        return Lookup<FileLocation>::failed();
    found.row = *row;
    return Lookup<FileLocation>::found(found);
}

// With laterRow 100 the cap is 51. A key at row 30 counts 30 and is done; a key at row 90 stops at
// 51, then 9 rows lie between, and 100 - 1 - 9 gives 90. The key must sort before `later`, and
// laterRow must be the true row of `later`.
std::optional<qint64> PgFileListQuery::rowOf(const FileKey &key, const FileKey &later, qint64 laterRow)
{
    // Counted from whichever end is nearer: the rows before the key, but no
    // more than half of those before `later`; past that, the rows between.
    const qint64 cap = laterRow / 2 + 1;
    const std::optional<qint64> earlier = countWhere(beforeKey, {dateParam(key.date), key.fileName}, cap);
    if (!earlier)
        return std::nullopt;
    if (*earlier < cap)
        return *earlier;
    const std::optional<qint64> between =
        countWhere(" AND (\"Date\", \"File Name\") > ($3::date, $4::text)"
                   " AND (\"Date\", \"File Name\") < ($5::date, $6::text)",
                   {dateParam(key.date), key.fileName, dateParam(later.date), later.fileName});
    if (!between)
        return std::nullopt;
    return laterRow - 1 - *between;
}

std::optional<qint64> PgFileListQuery::position(const FileKey &key)
{
    const pg::Params keyParams{dateParam(key.date), key.fileName};
    // Makes sure the key exists first, since counting the rows before it would give a number for a
    // missing file too.
    const std::optional<qint64> found =
        countWhere(" AND \"Date\" = $3::date AND \"File Name\" = $4::text", keyParams, 1);
    if (!found || *found == 0)
        return std::nullopt;
    return countWhere(beforeKey, keyParams);
}

Lookup<FileLocation> PgFileListQuery::findNext(FileColumn column, const QString &value,
                                               const std::optional<FileKey> &after, qint64 afterRow)
{
    // Cleared here as well as in query(), because a date that cannot be parsed returns before any
    // query runs.
    lastError_.clear();
    QStringList datesWanted;
    if (column == FileColumn::Date) {
        datesWanted = parseSearchDate(value);
        if (datesWanted.isEmpty())
            return Lookup<FileLocation>::notFound();
    }
    // The match is made here, as on the table files, page by page up the key.
    qint64 row = after ? afterRow : -1;
    // The search starts strictly after this key, so repeating it from the last hit moves on.
    // afterRow must be that key's row, as the rows found are numbered onward from it.
    std::optional<FileKey> from = after;
    for (;;) {
        const std::optional<std::vector<FileListRow>> page = rowsAfter(from, 0, searchPage);
        if (!page)
            return Lookup<FileLocation>::failed();
        for (const FileListRow &r : *page) {
            ++row;
            const bool match = column == FileColumn::Date ? datesWanted.contains(r.key.date)
                : column == FileColumn::FileName ? r.key.fileName.startsWith(value, Qt::CaseInsensitive)
                                                 : r.description.startsWith(value, Qt::CaseInsensitive);
            if (match)
                return Lookup<FileLocation>::found(FileLocation{r.key, row});
        }
        // A short page is the last one. When the files end exactly on a full page, one more read
        // comes back empty and ends the loop here, so back() is never called on an empty page.
        if (int(page->size()) < searchPage)
            return Lookup<FileLocation>::notFound();
        from = page->back().key;
    }
}

} // namespace tarnwick
