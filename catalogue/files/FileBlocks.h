#pragma once

#include "catalogue/files/Sqlite.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarnwick {

// FILES.DB keeps beside FILES a table FILEBLOCKS that cuts each category's
// files, in key order, into blocks of at most maxFiles rows: for each block
// the key of its first row, how many files it holds and how many of them may
// be new. A browser finds the row at any place, a row's place and the new
// files before a row by reading the blocks and at most a block or two of
// rows, however large the category. The first block of a category starts at
// the category's start; its key is stored as two empty texts.
//
// Every write of FILES through FileTable keeps the blocks; rows are never
// deleted one by one. A category whose files have no blocks (a table written
// before the blocks were kept) is counted the long way by readers, and gets
// its blocks at the next write to it. Other programs write FILES past the
// blocks: readers and writers check them before they rely on them (see
// FileBlockCheck.h).

class FileBlockChecker;

struct FileBlock {
    QByteArray date; // the first row's key; empty texts for the first block
    QByteArray fileName;
    qint64 files = 0;
    qint64 newFiles = 0; // never fewer than the block's rows with Seen In Last Upload 0
};

namespace fileblocks {
constexpr qint64 maxFiles = 4096;

// The category's blocks in key order; empty when it has none (or there is no
// FILEBLOCKS table of ours); nullopt when they cannot be read.
std::optional<std::vector<FileBlock>> load(const Database &db, const QString &source,
                                           const QString &path);

// The keys compare as SQLite's BINARY collation compares their UTF-8 texts.
int compareKeys(const QByteArray &date, const QByteArray &name, const FileBlock &block);
} // namespace fileblocks

// The writer's side: the blocks of the categories written, held in memory
// and stored by flush(), which the catalogue calls before every commit. They
// stay held across this connection's commits (committed()), so that an import
// of many categories reads each one's blocks once, not once a transaction;
// the first use after a commit lets them go when another connection has
// committed since, for it may have written the rows past them. forget() after
// a rollback or a change made past the held blocks.
class FileBlockKeeper {
public:
    explicit FileBlockKeeper(Database &db);
    ~FileBlockKeeper();
    FileBlockKeeper(const FileBlockKeeper &) = delete;
    FileBlockKeeper &operator=(const FileBlockKeeper &) = delete;
    // Smaller blocks, for tests that need many of them.
    void setMaxFiles(qint64 files) { maxFiles_ = std::max<qint64>(2, files); }

    // Readies the category before its rows change: reads its blocks, or
    // makes them from its rows when it has rows but no blocks.
    bool use(const QByteArray &source, const QByteArray &path);
    // A new row (Seen In Last Upload 0) was added to the category in use. A
    // block that grows past maxFiles is split; one that cannot be read for
    // that stays whole, only larger.
    void added(const QByteArray &date, const QByteArray &name);
    // A row of the category in use went from new (0) to seen.
    void markedSeen(const QByteArray &date, const QByteArray &name);
    // The rows of the category in use.
    qint64 filesInUse() const;

    bool flush();
    // Before and after this connection's commit of what flush() stored.
    void committing();
    void committed();
    void forget();
    // forget(), after a rollback: the checks of the transaction go with it.
    void rolledBack();

    // Deletes the blocks of one source, or all of them (with their rows).
    bool removeSource(const QString &source);
    bool removeAll();
    // Makes the category's blocks anew from its rows, for a table whose rows
    // another program changed.
    bool rebuild(const QString &source, const QString &path);

    QString lastError() const { return db_.lastError(); }

private:
    struct Kept {
        FileBlock block;
        bool dirty = false;
    };
    using Category = std::vector<Kept>;
    bool ensureTable();
    std::optional<Category> fromRows(const QByteArray &source, const QByteArray &path);
    // The stored blocks, or new ones when another program changed the rows
    // past them (see FileBlockCheck.h). Checked once a connection, and
    // again after any other connection's commit.
    std::optional<Category> checked(const QByteArray &source, const QByteArray &path, Category stored);
    // SQLite's count of other connections' commits to FILES.DB, read once a
    // transaction.
    std::optional<qint64> othersCommits();
    // Lets the held blocks go when another connection committed since they
    // were stored; false when that cannot be told.
    bool stillOurs();
    void dropStatements();
    size_t blockOf(const QByteArray &date, const QByteArray &name) const;
    bool split(size_t index);

    Database &db_;
    qint64 maxFiles_ = fileblocks::maxFiles;
    bool tableReady_ = false;
    std::map<std::pair<QByteArray, QByteArray>, Category> categories_;
    std::set<std::pair<QByteArray, QByteArray>> checked_;
    std::unique_ptr<FileBlockChecker> checker_;
    qint64 checkedAt_ = -1; // the data version they were checked at
    std::optional<qint64> othersInTransaction_;
    std::optional<qint64> committingAt_; // the data version inside the transaction being committed
    qint64 heldAt_ = -1;    // the data version at the commit that stored the held blocks
    bool heldOverCommit_ = false; // stillOurs() is due at the next use()
    std::pair<QByteArray, QByteArray> currentKey_;
    Category *current_ = nullptr;
    Statement store_;
    Statement load_;
    Statement anyRow_;
};

} // namespace tarnwick
