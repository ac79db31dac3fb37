#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileBlockCheck.h"
#include "catalogue/files/FileWriteNotes.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

namespace {
constexpr const char *definition =
    "CREATE TABLE files.FILEBLOCKS ("
    "\"Source Name\" TEXT NOT NULL,"
    "\"Path Name\" TEXT NOT NULL,"
    "\"Date\" TEXT NOT NULL,"
    "\"File Name\" TEXT NOT NULL,"
    "\"Files\" INTEGER NOT NULL,"
    "\"New Files\" INTEGER NOT NULL,"
    "PRIMARY KEY (\"Source Name\", \"Path Name\", \"Date\", \"File Name\")) WITHOUT ROWID";

constexpr const char *probe =
    "SELECT \"Date\", \"File Name\", \"Files\", \"New Files\" FROM files.FILEBLOCKS"
    " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 ORDER BY \"Date\", \"File Name\"";

bool tableExists(const Database &db)
{
    Statement q = db.prepare(
        "SELECT 1 FROM files.sqlite_master WHERE type = 'table' AND name = 'FILEBLOCKS'");
    return q.step() == SQLITE_ROW;
}

// A table of that name with our columns. (Preparing a query would not tell:
// SQLite reads a double-quoted name that is no column as a text.)
bool tableIsOurs(const Database &db)
{
    Statement q = db.prepare(
        "SELECT count(*) = 6 AND sum(name IN ('Source Name', 'Path Name', 'Date', 'File Name',"
        " 'Files', 'New Files')) = 6 FROM pragma_table_info('FILEBLOCKS', 'files')");
    return q.step() == SQLITE_ROW && q.integer(0) == 1;
}

QByteArray columnBytes(const Statement &row, int column)
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(row.handle(), column));
    return data ? QByteArray(data, sqlite3_column_bytes(row.handle(), column)) : QByteArray("");
}

int compareText(const QByteArray &a, const QByteArray &b)
{
    const int n = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (n != 0)
        return n;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Binds without a copy; the bytes outlive the statement's use.
void bindKept(Statement &statement, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(statement.handle(), index, utf8.isNull() ? "" : utf8.constData(),
                      int(utf8.size()), SQLITE_STATIC);
}
} // namespace

namespace fileblocks {

std::optional<std::vector<FileBlock>> load(const Database &db, const QString &source,
                                           const QString &path)
{
    // No table, or one of another shape: no blocks to go by.
    if (!tableIsOurs(db))
        return std::vector<FileBlock>();
    Statement query = db.prepare(probe);
    query.bind(1, source).bind(2, path);
    return collectRows<FileBlock>(query, [](const Statement &row) {
        return FileBlock{columnBytes(row, 0), columnBytes(row, 1), row.integer(2), row.integer(3)};
    });
}

int compareKeys(const QByteArray &date, const QByteArray &name, const FileBlock &block)
{
    const int byDate = compareText(date, block.date);
    return byDate != 0 ? byDate : compareText(name, block.fileName);
}

} // namespace fileblocks

FileBlockKeeper::FileBlockKeeper(Database &db) : db_(db) {}
FileBlockKeeper::~FileBlockKeeper() = default;

bool FileBlockKeeper::ensureTable()
{
    if (tableReady_)
        return true;
    if (tableExists(db_) && !tableIsOurs(db_)) {
        // A table of that name that is not ours holds nothing we could use:
        // the blocks are made anew from the rows.
        if (!db_.exec("DROP TABLE files.FILEBLOCKS"))
            return false;
    }
    if (!tableExists(db_) && !db_.exec(definition))
        return false;
    if (!fileblocks::keepWriteNotes(db_))
        return false;
    tableReady_ = true;
    return true;
}

std::optional<FileBlockKeeper::Category> FileBlockKeeper::fromRows(const QByteArray &source,
                                                                  const QByteArray &path)
{
    // Half full, so that the next rows split no block at once.
    auto made = fileblocks::fromRows(db_, source, path, maxFiles_ / 2);
    if (!made)
        return std::nullopt;
    Category category;
    category.reserve(made->size());
    for (FileBlock &block : *made)
        category.push_back(Kept{std::move(block), true});
    return category;
}

std::optional<FileBlockKeeper::Category> FileBlockKeeper::checked(const QByteArray &source,
                                                                 const QByteArray &path,
                                                                 Category stored)
{
    // Another connection's commit may have changed any category's rows.
    const auto others = othersCommits();
    if (!others)
        return std::nullopt;
    if (*others != checkedAt_) {
        checked_.clear();
        checkedAt_ = *others;
    }
    auto key = std::make_pair(source, path);
    if (checked_.count(key))
        return stored;
    // No other program wrote the category's rows: nothing to count.
    const std::optional<bool> unwritten = fileblocks::unwrittenByOthers(db_, source, path);
    if (!unwritten)
        return std::nullopt;
    if (*unwritten) {
        checked_.insert(std::move(key));
        return stored;
    }
    std::vector<FileBlock> blocks;
    blocks.reserve(stored.size());
    for (const Kept &kept : stored)
        blocks.push_back(kept.block);
    if (!checker_)
        checker_ = std::make_unique<FileBlockChecker>(db_);
    const std::optional<bool> match = checker_->matchRows(source, path, blocks);
    if (!match)
        return std::nullopt;
    if (!*match) {
        // Written past the blocks: they are made anew, the stale ones dropped.
        Statement del = db_.prepare(
            "DELETE FROM files.FILEBLOCKS WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
        bindKept(del, 1, source);
        bindKept(del, 2, path);
        if (!del.run())
            return std::nullopt;
        auto made = fromRows(source, path);
        if (!made)
            return std::nullopt;
        stored = std::move(*made);
    }
    if (!fileblocks::dropWriteNote(db_, source, path))
        return std::nullopt;
    checked_.insert(std::move(key));
    return stored;
}

std::optional<qint64> FileBlockKeeper::othersCommits()
{
    const bool inTransaction = sqlite3_get_autocommit(db_.handle()) == 0;
    if (othersInTransaction_ && inTransaction)
        return othersInTransaction_;
    othersInTransaction_.reset();
    const auto now = fileblocks::version(db_);
    if (!now)
        return std::nullopt;
    // A transaction holds the write lock from its start: no other connection
    // commits until it ends, so one reading serves all of it.
    if (inTransaction)
        othersInTransaction_ = now->others;
    return now->others;
}

bool FileBlockKeeper::stillOurs()
{
    const auto others = othersCommits();
    if (!others) {
        forget();
        return false;
    }
    // Outside a transaction another commit may still come before the next.
    if (othersInTransaction_)
        heldOverCommit_ = false;
    if (*others != heldAt_) {
        // Only the rows can tell what another connection changed.
        categories_.clear();
        current_ = nullptr;
        currentKey_ = {};
        tableReady_ = false;
    }
    return true;
}

bool FileBlockKeeper::use(const QByteArray &source, const QByteArray &path)
{
    if (heldOverCommit_ && !stillOurs())
        return false;
    if (current_ && currentKey_.first == source && currentKey_.second == path)
        return true;
    auto key = std::make_pair(source, path);
    auto it = categories_.find(key);
    if (it == categories_.end()) {
        if (!ensureTable())
            return false;
        // Prepared once a transaction: an import of many small categories
        // reads the blocks of each.
        if (!load_.valid()) {
            load_ = db_.prepare(probe);
            anyRow_ = db_.prepare("SELECT 1 FROM files.FILES"
                                  " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 LIMIT 1");
        }
        bindKept(load_, 1, source);
        bindKept(load_, 2, path);
        auto stored = collectRows<Kept>(load_, [](const Statement &row) {
            return Kept{FileBlock{columnBytes(row, 0), columnBytes(row, 1), row.integer(2), row.integer(3)},
                        false};
        });
        load_.reset();
        if (!stored)
            return false;
        if (!stored->empty()) {
            stored = checked(source, path, std::move(*stored));
            if (!stored)
                return false;
        }
        Category category = std::move(*stored);
        if (category.empty()) {
            bindKept(anyRow_, 1, source);
            bindKept(anyRow_, 2, path);
            const int rc = anyRow_.step();
            anyRow_.reset();
            if (rc == SQLITE_ROW) {
                auto made = fromRows(source, path);
                if (!made || !fileblocks::dropWriteNote(db_, source, path))
                    return false;
                category = std::move(*made);
            } else if (rc == SQLITE_DONE) {
                category.push_back(Kept{FileBlock{QByteArray(""), QByteArray(""), 0, 0}, false});
            } else {
                return false;
            }
        }
        it = categories_.emplace(key, std::move(category)).first;
    }
    currentKey_ = std::move(key);
    current_ = &it->second;
    return true;
}

size_t FileBlockKeeper::blockOf(const QByteArray &date, const QByteArray &name) const
{
    const Category &blocks = *current_;
    // The last block whose first key is not above this one; the first block
    // takes everything before the second.
    size_t low = 0, high = blocks.size();
    while (high - low > 1) {
        const size_t mid = (low + high) / 2;
        if (fileblocks::compareKeys(date, name, blocks[mid].block) >= 0)
            low = mid;
        else
            high = mid;
    }
    return low;
}

void FileBlockKeeper::added(const QByteArray &date, const QByteArray &name)
{
    if (!current_)
        return;
    const size_t index = blockOf(date, name);
    Kept &kept = (*current_)[index];
    ++kept.block.files;
    ++kept.block.newFiles;
    kept.dirty = true;
    if (kept.block.files > maxFiles_)
        split(index);
}

qint64 FileBlockKeeper::filesInUse() const
{
    qint64 files = 0;
    if (current_)
        for (const Kept &kept : *current_)
            files += kept.block.files;
    return files;
}

void FileBlockKeeper::markedSeen(const QByteArray &date, const QByteArray &name)
{
    if (!current_)
        return;
    Kept &kept = (*current_)[blockOf(date, name)];
    if (kept.block.newFiles > 0) {
        --kept.block.newFiles;
        kept.dirty = true;
    }
}

bool FileBlockKeeper::split(size_t index)
{
    Category &blocks = *current_;
    const FileBlock whole = blocks[index].block;
    const qint64 lower = whole.files / 2;
    // The rows from the block's first one on, in key order: the one after the
    // lower half opens the new block.
    Statement rows = db_.prepare(
        index == 0 ? "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\" = 0 FROM files.FILES"
                     " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
                     " ORDER BY \"Date\", \"File Name\" LIMIT ?5"
                   : "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\" = 0 FROM files.FILES"
                     " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
                     " AND (\"Date\", \"File Name\") >= (?3, ?4)"
                     " ORDER BY \"Date\", \"File Name\" LIMIT ?5");
    bindKept(rows, 1, currentKey_.first);
    bindKept(rows, 2, currentKey_.second);
    if (index != 0) {
        bindKept(rows, 3, whole.date);
        bindKept(rows, 4, whole.fileName);
    }
    sqlite3_bind_int64(rows.handle(), 5, lower + 1);
    qint64 seen = 0;
    qint64 newBelow = 0;
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW && seen < lower) {
        newBelow += rows.integer(2);
        ++seen;
    }
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE; // fewer rows than counted: left whole
    FileBlock upper{columnBytes(rows, 0), columnBytes(rows, 1), whole.files - lower,
                    std::max<qint64>(0, whole.newFiles - newBelow)};
    blocks[index].block.files = lower;
    blocks[index].block.newFiles = std::min(whole.newFiles, newBelow);
    blocks.insert(blocks.begin() + qsizetype(index) + 1, Kept{std::move(upper), true});
    return true;
}

bool FileBlockKeeper::flush()
{
    for (auto &[key, blocks] : categories_) {
        for (Kept &kept : blocks) {
            if (!kept.dirty)
                continue;
            if (!store_.valid())
                store_ = db_.prepare("INSERT OR REPLACE INTO files.FILEBLOCKS (\"Source Name\","
                                     " \"Path Name\", \"Date\", \"File Name\", \"Files\","
                                     " \"New Files\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            bindKept(store_, 1, key.first);
            bindKept(store_, 2, key.second);
            bindKept(store_, 3, kept.block.date);
            bindKept(store_, 4, kept.block.fileName);
            store_.bind(5, kept.block.files).bind(6, kept.block.newFiles);
            if (!store_.run())
                return false;
            kept.dirty = false;
        }
    }
    return true;
}

void FileBlockKeeper::rolledBack()
{
    // A check whose rebuilt blocks were rolled back told nothing.
    checked_.clear();
    forget();
}

void FileBlockKeeper::committing()
{
    // Read inside the transaction, which holds the write lock: no other
    // connection can commit between this and the commit.
    committingAt_ = othersCommits();
}

void FileBlockKeeper::committed()
{
    // Between two transactions only another connection can change the rows;
    // its commit moves the data version, this connection's own do not.
    if (!committingAt_) {
        forget();
        return;
    }
    heldAt_ = *committingAt_;
    committingAt_.reset();
    othersInTransaction_.reset();
    heldOverCommit_ = true;
    dropStatements();
}

void FileBlockKeeper::forget()
{
    categories_.clear();
    current_ = nullptr;
    currentKey_ = {};
    tableReady_ = false;
    heldOverCommit_ = false;
    othersInTransaction_.reset();
    committingAt_.reset();
    dropStatements();
}

void FileBlockKeeper::dropStatements()
{
    // Statements would keep FILES.DB's schema in use.
    checker_.reset();
    store_ = Statement();
    load_ = Statement();
    anyRow_ = Statement();
}

bool FileBlockKeeper::removeSource(const QString &source)
{
    if (!flush())
        return false;
    forget();
    if (!tableExists(db_))
        return true;
    Statement del = db_.prepare("DELETE FROM files.FILEBLOCKS WHERE \"Source Name\" = ?1");
    del.bind(1, source);
    return del.run() && fileblocks::dropWriteNotes(db_, source);
}

bool FileBlockKeeper::removeAll()
{
    forget();
    return !tableExists(db_) || (db_.exec("DELETE FROM files.FILEBLOCKS") && fileblocks::dropAllWriteNotes(db_));
}

bool FileBlockKeeper::rebuild(const QString &source, const QString &path)
{
    if (!flush())
        return false;
    forget();
    if (!ensureTable())
        return false;
    const QByteArray s = source.toUtf8();
    const QByteArray p = path.toUtf8();
    Statement del = db_.prepare(
        "DELETE FROM files.FILEBLOCKS WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
    bindKept(del, 1, s);
    bindKept(del, 2, p);
    if (!del.run())
        return false;
    auto made = fromRows(s, p);
    if (!made || !fileblocks::dropWriteNote(db_, s, p))
        return false;
    // An empty category keeps no blocks.
    if (made->size() > 1 || made->front().block.files > 0)
        categories_.emplace(std::make_pair(s, p), std::move(*made));
    return flush();
}

} // namespace tarnwick
