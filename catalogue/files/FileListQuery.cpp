/*
 * Answers a browser's questions about one category (source_, path_) of files.FILES in key order:
 * how many rows it has, which rows follow or precede a key, at which row a key stands, and where
 * the previous new row or the next match lies. count() comes first, for it fills blocks_ with row
 * numbers that previousNew(), position() and knownRows() then use. Where the category has no
 * blocks, the first two fall back on counting rows in SQL. Row numbers start at 0, so a row's
 * number equals the count of rows before it. A failed read leaves its message in lastError_.
 */
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileWriteNotes.h"

#include "catalogue/files/FileBlockCheck.h"
#include "catalogue/files/FileTable.h"


#include <algorithm>

namespace tarnwick {

namespace {
// The column order here is the one readRow() reads by number, so the two change together. Source
// and path stay ?1 and ?2 in the category queries of this file, and key values start at ?3.
constexpr const char *rowFields =
    "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\", \"Description\" FROM files.FILES"
    " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2";
constexpr const char *ascending = " ORDER BY \"Date\", \"File Name\"";
constexpr const char *descending = " ORDER BY \"Date\" DESC, \"File Name\" DESC";
constexpr const char *afterKey = " AND (\"Date\", \"File Name\") > (?3, ?4)";
constexpr const char *beforeKey = " AND (\"Date\", \"File Name\") < (?3, ?4)";

FileListRow readRow(const Statement &row)
{
    FileListRow r;
    r.key.date = row.text(0);
    r.key.fileName = row.text(1);
    // A NULL leaves the field at its default, so it stays distinct from a stored 0, which marks a
    // new row.
    if (!row.isNull(2))
        r.seenInLastUpload = int(row.integer(2));
    r.description = row.text(3);
    return r;
}

// The text call comes before the byte count because it may convert the value to UTF-8, and the
// count must describe the converted bytes. The view points into SQLite's own buffer: it ends with
// the next step or reset of the statement, so compare or copy it before that.
QByteArrayView columnBytes(sqlite3_stmt *stmt, int column)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(stmt, column)) : QByteArrayView();
}

// A stretch of the category's key range, as conditions on "Date" and
// "File Name" whose values bind from ?3 on.
struct Part {
    // Pasted behind "Path Name" = ?2, so it begins with AND, or is empty for the whole category.
    // The nth value belongs to placeholder ?(2+n).
    QByteArray condition;
    QStringList values;
};

// Long scans that start at a key run in two parts: the rest of the key's
// date, then the dates beyond it. Each part is then bounded by the key
// alone, while a two-column comparison is tested again on every row, which
// doubles the time of a scan.
std::vector<Part> partsAfter(const std::optional<FileKey> &key)
{
    if (!key)
        return {Part{}};
    // The order matters: read one after the other, with each part sorted ascending, the two give
    // the rows in key order, which findNext() needs to number them. For a key (D, "B") the first
    // part gives D's names above "B", the second the dates after D.
    return {{" AND \"Date\" = ?3 AND \"File Name\" > ?4", {key->date, key->fileName}},
            {" AND \"Date\" > ?3", {key->date}}};
}

// The part nearest the key comes first, because previousNew() stops at the first part with a hit;
// the other way round it would return a row of an older date.
std::vector<Part> partsBefore(const FileKey &key)
{
    return {{" AND \"Date\" = ?3 AND \"File Name\" < ?4", {key.date, key.fileName}},
            {" AND \"Date\" < ?3", {key.date}}};
}

// The rows strictly between two keys.
std::vector<Part> partsBetween(const FileKey &low, const FileKey &high)
{
    if (low.date == high.date)
        return {{" AND \"Date\" = ?3 AND \"File Name\" > ?4 AND \"File Name\" < ?5",
                 {low.date, low.fileName, high.fileName}}};
    // Low must come before high. The three parts share no row, so their counts add up: the rest of
    // low's date, the whole dates between, and the start of high's date. With one date for both
    // keys, the first and last parts would overlap, hence the single part above.
    return {{" AND \"Date\" = ?3 AND \"File Name\" > ?4", {low.date, low.fileName}},
            {" AND \"Date\" > ?3 AND \"Date\" < ?4", {low.date, high.date}},
            {" AND \"Date\" = ?3 AND \"File Name\" < ?4", {high.date, high.fileName}}};
}

void bindPart(Statement &statement, const Part &part)
{
    for (int i = 0; i < part.values.size(); ++i)
        statement.bind(3 + i, part.values[i]);
}

std::optional<qint64> countParts(Database &db, const QString &source, const QString &path,
                                 const std::vector<Part> &parts, QString &error)
{
    qint64 total = 0;
    for (const Part &part : parts) {
        const QByteArray sql = "SELECT count(*) FROM files.FILES"
                               " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
            + part.condition;
        Statement query = db.prepare(sql.constData());
        query.bind(1, source).bind(2, path);
        bindPart(query, part);
        // A count yields a row even when nothing matches (then 0), so another result is a failure
        // and not an empty part.
        if (query.step() != SQLITE_ROW) {
            error = db.lastError();
            return std::nullopt;
        }
        total += query.integer(0);
    }
    return total;
}
} // namespace

Statement FileListQuery::prepare(const char *sql)
{
    Statement statement = cat_.database().prepare(sql);
    if (!statement.valid())
        fail();
    return statement;
}

// Copies the connection's message at once, before a later call on the same connection replaces it.
// Returning nullopt lets a caller with an optional result write "return fail()".
std::nullopt_t FileListQuery::fail()
{
    lastError_ = cat_.database().lastError();
    return std::nullopt;
}

std::optional<qint64> FileListQuery::count()
{
    lastError_.clear();
    blocks_.clear();
    blocksOf_ = {source_, path_};
    // No version (FILES.DB not attached): nothing is kept, the count says why.
    const std::optional<fileblocks::Version> now = fileblocks::version(cat_.database());
    // The version is read before the blocks and rows, so a change made while they are being read
    // shows up in changedSinceCount() and is not missed.
    countedAt_ = now;
    const std::vector<FileBlock> *trusted = trustedBlocks(now);
    if (!trusted)
        return fail();
    qint64 rows = 0;
    // Each block's row is the sum of the files before it: blocks of 3000, 2500 and 4000 files
    // start at rows 0, 3000 and 5500, and the count is 9500. The first block gets no key, since
    // its stored key is two empty texts that stand for the category's start.
    for (const FileBlock &block : *trusted) {
        Block b{std::nullopt, rows, block.files, block.newFiles};
        if (!blocks_.empty())
            b.first = FileKey{QString::fromUtf8(block.date), QString::fromUtf8(block.fileName)};
        blocks_.push_back(std::move(b));
        rows += block.files;
    }
    // No blocks means either an empty category or one whose blocks were not made yet; the long
    // count below tells them apart.
    if (!blocks_.empty())
        return rows;

    Statement query = prepare("SELECT count(*) FROM files.FILES"
                              " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    if (query.step() == SQLITE_ROW)
        return query.integer(0);
    return fail();
}

// Returns nullptr when a read fails and an empty list when the category has no blocks. The pointer
// leads into trusted_, so use it before the next call, which may clear the map.
const std::vector<FileBlock> *FileListQuery::trustedBlocks(const std::optional<fileblocks::Version> &now)
{
    // What was checked holds until FILES.DB changes; a browser visits many
    // small categories, so the kept ones are let go of now and then.
    if (!now || trustedAt_ != now || trusted_.size() > 256) {
        trusted_.clear();
        trustedAt_ = now;
    }
    const auto key = std::make_pair(source_, path_);
    if (auto it = trusted_.find(key); it != trusted_.end())
        return &it->second;
    const QByteArray source = source_.toUtf8();
    const QByteArray path = path_.toUtf8();
    std::optional<std::vector<FileBlock>> blocks = fileblocks::load(cat_.database(), source_, path_);
    if (!blocks)
        return nullptr;
    // Counted only when another program may have written the rows.
    const std::optional<bool> unwritten =
        blocks->empty() ? std::optional<bool>(true) : fileblocks::unwrittenByOthers(cat_.database(), source, path);
    // Not being able to tell is a failure of its own: it is taken neither as "unwritten" nor as a
    // reason to count the rows anew.
    if (!unwritten)
        return nullptr;
    if (!*unwritten) {
        const std::optional<bool> match = FileBlockChecker(cat_.database()).matchRows(source, path, *blocks);
        if (!match)
            return nullptr;
        // Rows written past the blocks: counted anew here, for this
        // connection only (a browser waits for no writer's lock); the next
        // import of the category stores them.
        if (!*match) {
            blocks = fileblocks::fromRows(cat_.database(), source, path, fileblocks::maxFiles / 2);
            if (!blocks)
                return nullptr;
        }
    }
    // An empty list is kept too, so a category without blocks is not looked up again while the
    // version stays the same.
    return &trusted_.emplace(key, std::move(*blocks)).first->second;
}

// False also when either version is unknown, so it means "no change seen" and does not prove that
// nothing changed.
bool FileListQuery::changedSinceCount()
{
    const std::optional<fileblocks::Version> now = fileblocks::version(cat_.database());
    return now && countedAt_ && *now != *countedAt_;
}

bool FileListQuery::haveBlocks() const
{
    // blocks_ describes the category of the last count(). The comparison stops its row numbers
    // from being used for another source or path.
    return !blocks_.empty() && blocksOf_ == std::make_pair(source_, path_);
}

std::vector<FileLocation> FileListQuery::knownRows() const
{
    std::vector<FileLocation> starts;
    if (!haveBlocks())
        return starts;
    // The first block has no key to report and is left out; a category of one block therefore
    // gives an empty list.
    for (const Block &block : blocks_)
        if (block.first)
            starts.push_back({*block.first, block.row});
    return starts;
}

std::optional<std::vector<FileListRow>> FileListQuery::rowsAfter(const std::optional<FileKey> &after,
                                                                 qint64 skip, int limit)
{
    return rows(after ? afterKey : "", ascending, after, skip, limit);
}

// The rows come nearest first, in descending key order, and skip counts away from the key. Without
// a key the reading starts at the category's last row.
std::optional<std::vector<FileListRow>>
FileListQuery::rowsBefore(const std::optional<FileKey> &before, qint64 skip, int limit)
{
    return rows(before ? beforeKey : "", descending, before, skip, limit);
}

std::optional<std::vector<FileListRow>> FileListQuery::rows(const char *keyCondition,
                                                            const char *order,
                                                            const std::optional<FileKey> &key,
                                                            qint64 skip, int limit)
{
    lastError_.clear();
    // Limit and offset have the fixed numbers ?5 and ?6, so they bind alike whether or not the key
    // condition with ?3 and ?4 is there.
    const QByteArray sql = QByteArray(rowFields) + keyCondition + order + " LIMIT ?5 OFFSET ?6";
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    if (key)
        query.bind(3, key->date).bind(4, key->fileName);
    query.bind(5, qint64(limit)).bind(6, skip);
    // The limit is raised to 0 before the cast, because a negative int would become a huge size_t.
    auto rows = collectRows<FileListRow>(query, readRow, std::size_t(std::max(limit, 0)));
    if (!rows)
        return fail();
    return rows;
}

Lookup<FileLocation> FileListQuery::previousNew(const FileKey &current, qint64 currentRow)
{
    lastError_.clear();
    if (haveBlocks())
        return previousNewByBlocks(current, currentRow);
    // Without blocks, each part is asked for its last new row, and the first hit is the nearest
    // one before the current row. Its row number then comes from rowOf(), measured against
    // currentRow, which must therefore be right.
    for (const Part &part : partsBefore(current)) {
        const QByteArray sql = "SELECT \"Date\", \"File Name\" FROM files.FILES"
                               " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
            + part.condition + " AND \"Seen In Last Upload\" = 0" + descending + " LIMIT 1";
        Statement query = prepare(sql.constData());
        if (!query.valid())
            return Lookup<FileLocation>::failed();
        query.bind(1, source_).bind(2, path_);
        bindPart(query, part);
        const int rc = query.step();
        if (rc == SQLITE_DONE)
            continue;
        if (rc != SQLITE_ROW) {
            fail();
            return Lookup<FileLocation>::failed();
        }
        FileLocation found{{query.text(0), query.text(1)}, 0};
        const std::optional<qint64> row = rowOf(found.key, current, currentRow);
        if (!row)
            return Lookup<FileLocation>::failed();
        found.row = *row;
        return Lookup<FileLocation>::found(std::move(found));
    }
    return Lookup<FileLocation>::notFound();
}

namespace {
// Conditions on the key between two optional bounds, the first included;
// their values bind from ?3 on.
QByteArray between(const std::optional<FileKey> &from, const std::optional<FileKey> &before)
{
    // The numbering must match bindBetween(): with both bounds, from takes ?3 and ?4 and before
    // takes ?5 and ?6; with before alone, it takes ?3 and ?4.
    QByteArray condition;
    int next = 3;
    if (from) {
        condition += " AND (\"Date\", \"File Name\") >= (?" + QByteArray::number(next) + ", ?"
            + QByteArray::number(next + 1) + ")";
        next += 2;
    }
    if (before)
        condition += " AND (\"Date\", \"File Name\") < (?" + QByteArray::number(next) + ", ?"
            + QByteArray::number(next + 1) + ")";
    return condition;
}

void bindBetween(Statement &query, const std::optional<FileKey> &from,
                 const std::optional<FileKey> &before)
{
    int next = 3;
    for (const std::optional<FileKey> *key : {&from, &before}) {
        if (*key) {
            query.bind(next, (*key)->date).bind(next + 1, (*key)->fileName);
            next += 2;
        }
    }
}
} // namespace

// Two levels of optional keep two outcomes apart: an empty outer one is a failed read, an empty
// inner one means that the range holds no new row.
std::optional<std::optional<FileKey>> FileListQuery::lastNewBetween(const std::optional<FileKey> &from,
                                                                    const std::optional<FileKey> &before)
{
    const QByteArray sql = "SELECT \"Date\", \"File Name\" FROM files.FILES"
                           " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
        + between(from, before) + " AND \"Seen In Last Upload\" = 0" + descending + " LIMIT 1";
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    bindBetween(query, from, before);
    const int rc = query.step();
    if (rc == SQLITE_ROW)
        return std::optional<FileKey>(FileKey{query.text(0), query.text(1)});
    if (rc == SQLITE_DONE)
        return std::optional<FileKey>();
    return fail();
}

// With from as a block's first key, the result is the offset of the row at before within that
// block, since before itself is not counted.
std::optional<qint64> FileListQuery::countBetween(const std::optional<FileKey> &from, const FileKey &before)
{
    const QByteArray sql = "SELECT count(*) FROM files.FILES"
                           " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
        + between(from, before);
    Statement query = prepare(sql.constData());
    if (!query.valid())
        return std::nullopt;
    query.bind(1, source_).bind(2, path_);
    bindBetween(query, from, before);
    if (query.step() == SQLITE_ROW)
        return query.integer(0);
    return fail();
}

Lookup<FileLocation> FileListQuery::previousNewByBlocks(const FileKey &current, qint64 currentRow)
{
    // The block that holds the current row, then the blocks before it that
    // may hold a new row; in each, the last new row, and its number from the
    // block's first row.
    auto holder = std::upper_bound(blocks_.begin(), blocks_.end(), currentRow,
                                   [](qint64 row, const Block &b) { return row < b.row; });
    // Blocks starting at rows 0, 3000 and 5500 and a current row of 4200: the search stops at
    // 5500, and one step back gives the block from 3000. Stopping at the first block means a
    // negative row, which no block holds.
    if (holder == blocks_.begin())
        return Lookup<FileLocation>::notFound();
    --holder;
    std::optional<FileKey> before = current;
    for (auto block = holder;; --block) {
        // Skipping a block with newFiles 0 loses nothing, as that number is never below the real
        // count of new rows. It may be above it, so a block that is searched in vain only sends
        // the loop on to the one before.
        if (block == holder || block->newFiles > 0) {
            const auto found = lastNewBetween(block->first, before);
            if (!found)
                return Lookup<FileLocation>::failed();
            if (*found) {
                const std::optional<qint64> inBlock = countBetween(block->first, **found);
                if (!inBlock)
                    return Lookup<FileLocation>::failed();
                return Lookup<FileLocation>::found(FileLocation{**found, block->row + *inBlock});
            }
        }
        if (block == blocks_.begin())
            return Lookup<FileLocation>::notFound();
        // The next block back ends where this one starts. The test above has already left the loop
        // at the first block, so there is a key here.
        before = block->first;
    }
}

std::optional<qint64> FileListQuery::rowOf(const FileKey &key, const FileKey &later, qint64 laterRow)
{
    // Count from whichever end is nearer: first the rows of earlier dates, but
    // no more than half of the rows before `later`; when there are that many,
    // the rows between the two keys are fewer.
    const qint64 cap = laterRow / 2 + 1;
    Statement before = prepare("SELECT count(*) FROM (SELECT 1 FROM files.FILES"
                               " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
                               " AND \"Date\" < ?3 LIMIT ?4)");
    if (!before.valid())
        return std::nullopt;
    before.bind(1, source_).bind(2, path_).bind(3, key.date).bind(4, cap);
    if (before.step() != SQLITE_ROW)
        return fail();
    // With laterRow 1000 the cap is 501. If 18 rows have earlier dates and 2 of the same date come
    // before the key, its row is 20. The LIMIT ends the inner scan at 501 rows, so a result equal
    // to the cap means "at least that many".
    if (const qint64 earlier = before.integer(0); earlier < cap) {
        const std::optional<qint64> sameDay = countParts(
            cat_.database(), source_, path_,
            {{" AND \"Date\" = ?3 AND \"File Name\" < ?4", {key.date, key.fileName}}}, lastError_);
        return sameDay ? std::optional<qint64>(earlier + *sameDay) : std::nullopt;
    }
    // The key must come before later. For laterRow 1000 and 99 rows strictly between the two, the
    // key is at 1000 - 1 - 99 = 900.
    const std::optional<qint64> between =
        countParts(cat_.database(), source_, path_, partsBetween(key, later), lastError_);
    return between ? std::optional<qint64>(laterRow - 1 - *between) : std::nullopt;
}

Lookup<FileLocation> FileListQuery::findNext(FileColumn column, const QString &value,
                                             const std::optional<FileKey> &after, qint64 afterRow)
{
    lastError_.clear();
    QList<QByteArray> datesWanted;
    if (column == FileColumn::Date) {
        // One typed date may stand for several stored keys, and a row matches if its date equals
        // one of them byte for byte. Text that yields no key finds nothing, without a scan.
        for (const QString &key : parseSearchDate(value))
            datesWanted << key.toUtf8();
        if (datesWanted.isEmpty())
            return Lookup<FileLocation>::notFound();
    }
    const int field = column == FileColumn::Date ? 0 : column == FileColumn::FileName ? 1 : 2;
    // One pass up the key that counts the rows it passes, so the row number
    // of the hit costs no second scan.
    qint64 row = after ? afterRow : -1;
    // The row count carries on from one part to the next. It starts at -1 without a key, so the
    // first row read becomes 0; after a key at row 41 the next is 42.
    for (const Part &part : partsAfter(after)) {
        const QByteArray sql = "SELECT \"Date\", \"File Name\", \"Description\" FROM files.FILES"
                               " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
            + part.condition + ascending;
        Statement query = prepare(sql.constData());
        if (!query.valid())
            return Lookup<FileLocation>::failed();
        query.bind(1, source_).bind(2, path_);
        bindPart(query, part);
        sqlite3_stmt *stmt = query.handle();
        int rc;
        while ((rc = query.step()) == SQLITE_ROW) {
            ++row;
            const QByteArrayView bytes = columnBytes(stmt, field);
            const bool match = column == FileColumn::Date
                ? std::any_of(datesWanted.cbegin(), datesWanted.cend(),
                              [&](const QByteArray &wanted) { return bytes == wanted; })
                : QString::fromUtf8(bytes).startsWith(value, Qt::CaseInsensitive);
            if (match)
                return Lookup<FileLocation>::found({{query.text(0), query.text(1)}, row});
        }
        // The loop also ends on an error, and only SQLITE_DONE shows that the part was read to its
        // end without a match.
        if (rc != SQLITE_DONE) {
            fail();
            return Lookup<FileLocation>::failed();
        }
    }
    return Lookup<FileLocation>::notFound();
}

// Nullopt has two meanings: with lastError_ empty the category has no such row, otherwise the read
// failed.
std::optional<qint64> FileListQuery::position(const FileKey &key)
{
    lastError_.clear();
    Statement exists = prepare("SELECT 1 FROM files.FILES WHERE \"Source Name\" = ?1"
                               " AND \"Path Name\" = ?2 AND \"Date\" = ?3 AND \"File Name\" = ?4");
    if (!exists.valid())
        return std::nullopt;
    exists.bind(1, source_).bind(2, path_).bind(3, key.date).bind(4, key.fileName);
    const int rc = exists.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            lastError_ = cat_.database().lastError();
        return std::nullopt;
    }
    if (haveBlocks()) {
        // From the first row of the block that holds it: a count within one block.
        const auto utf8 = [](const FileKey &k) { return std::make_pair(k.date.toUtf8(), k.fileName.toUtf8()); };
        const auto wanted = utf8(key);
        // The search starts at the second block because the first has no key to compare; a key
        // below the second block's then falls to the first. Keys compare as UTF-8 bytes, as SQLite
        // orders them: QString compares UTF-16 units, which puts U+1F600 before U+FF21, while
        // their UTF-8 bytes order them the other way.
        const auto holder = std::upper_bound(blocks_.begin() + 1, blocks_.end(), wanted,
                                             [&](const auto &k, const Block &b) { return k < utf8(*b.first); })
            - 1;
        const std::optional<qint64> within = countBetween(holder->first, key);
        return within ? std::optional<qint64>(holder->row + *within) : std::nullopt;
    }
    // Rows of earlier dates plus earlier names of the same date: 120 and 4 give row 124.
    return countParts(cat_.database(), source_, path_,
                      {{" AND \"Date\" < ?3", {key.date}},
                       {" AND \"Date\" = ?3 AND \"File Name\" < ?4", {key.date, key.fileName}}},
                      lastError_);
}

} // namespace tarnwick
