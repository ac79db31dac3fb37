#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/Lookup.h"
#include "catalogue/Schema.h"
#include "catalogue/files/Sqlite.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class BackgroundCheckpointer;
class CategoryTable;
class FileTable;
class FileBlockKeeper;
class FileLookupQueue;

// One connection to the catalogue, and the catalogue's error convention: an
// operation that fails says so in what it returns (false, nullopt,
// Lookup::failed(), a status enum) and leaves in lastError() what went wrong;
// one that succeeds clears it. Clean-up (close(), a Transaction rolled back)
// keeps the error of what went before it. SourceTable, CategoryTable and
// FileTable report in their catalogue's lastError(); FileListQuery and
// AnswerTable, which keep state of their own, in theirs. No caller tells
// outcomes apart by the error's text.
//
// Each table is its own SQLite file in the :cica: directory, attached under its
// schema name, so queries can join them (for example "SELECT ... FROM
// files.FILES JOIN ctgry.CTGRY ...").
//
// CTGRY.DB and FILES.DB are kept in WAL mode with synchronous=NORMAL: a
// commit only appends to the -wal file, readers in other programs are never
// blocked by a writer, and a crash of the program loses nothing committed (a
// power loss may lose the last commits, never the table). The connection's
// own checkpoints, which ran inside a commit, are replaced by a worker thread
// that copies each commit back into the table file in the background.
// SOURCE.DB keeps the rollback journal. WAL needs shared memory on one
// machine: a folder on a network file system gets the rollback journal for
// every table, and one this user may not write to is read as it is.
class TableFilesCatalogue : public CatalogueStore {
public:
    explicit TableFilesCatalogue(const Aliases &aliases);
    // Rolls back a transaction still open: nothing is committed by surprise.
    ~TableFilesCatalogue() override;
    TableFilesCatalogue(const TableFilesCatalogue &) = delete;
    TableFilesCatalogue &operator=(const TableFilesCatalogue &) = delete;

    const Aliases &aliases() const override { return aliases_; }
    QString tableLocation(Table table) const override { return path(table); }
    QString writeProblem(Table table) override;
    bool tableExists(Table table) const override;

    // Attaches an existing table file. Fails, with lastError() naming the path
    // and the problem, when the file is missing, unreadable, not a database,
    // busy for longer than a few seconds, or its table differs from the
    // definition (columns, types, keys; checked before anything could write
    // to it). A file that fails is left as it was, byte for byte. Where this
    // user may not write, the table is opened read-only.
    bool open(Table table) override;
    // Rolls back a transaction still open, as the destructor does.
    void close(Table table) override;
    bool isOpen(Table table) const override;
    // Open, and this user may change it.
    bool isWritable(Table table) const override;

    // Creates the table file when it does not exist yet; `fill`, when given,
    // writes its first rows before the file appears under its name. Side files
    // left by a deleted table of that name are set aside first, never played
    // back into the new one.
    bool create(Table table, const std::function<bool(TableFilesCatalogue &)> &fill = {});

    // Inside a Transaction (see Transaction.h, the one way to make one). A
    // commit first stores the file blocks that the transaction's writes
    // changed (see FileBlocks.h).
    bool inTransaction() const override;

    // A -wal file is written from its start again only by a transaction that
    // begins once all of it is copied back; otherwise it keeps growing. Due
    // when one has grown by the restart size and the worker has copied every
    // commit: a commit then, and awaitWalRestart() after it, let the next
    // transaction start the file again (the import waits only after a short
    // transaction, whose copy is quick).
    static constexpr int defaultWalRestartFrames = 16384; // 64 MB of 4 KB pages
    void setWalRestartFrames(int frames) { walRestartFrames_ = frames; }
    bool walRestartDue() const;
    // Pages the page cache wrote out since the transaction began, to make
    // room: a commit after many of them also rewrites the checksums of every
    // page the transaction wrote to a -wal file, so it pays to commit early.
    int pagesSpilled() const;
    // Waits at most ms for the worker to copy every commit; true when it has.
    bool awaitWalRestart(int ms);

    QString lastError() const override { return lastError_; }
    // For the table classes: false with lastError() set to `text` (the
    // connection's error text when none is given), or true with it cleared.
    bool fail(const QString &text = {}) override;
    bool succeed()
    {
        lastError_.clear();
        return true;
    }
    // A list or count as it came: lastError() set when it is missing, cleared when not.
    template <class Result>
    std::optional<Result> reported(std::optional<Result> result)
    {
        result ? succeed() : fail();
        return result;
    }
    // A search as it came: lastError() set when it failed, cleared when not.
    template <class Record>
    Lookup<Record> reported(Lookup<Record> result)
    {
        result.isFailed() ? fail() : succeed();
        return result;
    }
    Database &database() { return db_; }
    QString path(Table table) const;
    FileBlockKeeper &fileBlocks() { return *blocks_; }
    // The import's lookups of the files of large categories, kept back on
    // this connection whichever writer hands them over (see FileLookupQueue).
    FileLookupQueue &lookups() { return *lookups_; }
    const FileLookupQueue &lookups() const { return *lookups_; }

    // The store's operations, over SourceTable, CategoryTable and FileTable.
    std::optional<std::vector<SourceRecord>> sources() override;
    Lookup<SourceRecord> sourceByName(const QString &sourceName) override;
    Lookup<SourceRecord> sourceByDescription(const QString &description) override;
    bool setSelected(qint64 id, const QString &selected) override;
    bool stampImport(qint64 id, const QString &elapsedTime, const QDate &date) override;
    bool addSource(SourceRecord &record) override;
    bool updateSource(const SourceRecord &record) override;
    bool removeSource(qint64 id) override;
    Lookup<SourceExtras> sourceExtras(const QString &sourceName) override;
    bool setListingAddress(const QString &sourceName, const QString &address) override;
    bool setFetchValidators(const QString &sourceName, const FetchValidators &validators) override;
    std::optional<std::vector<CategoryRecord>> categoriesOf(const QString &sourceName) override;
    Lookup<CategoryRecord> category(const QString &sourceName, const QString &categoryName) override;
    bool putCategory(const CategoryRecord &record) override;
    FileMark markOrAdd(const FileRecord &record) override;
    std::optional<std::vector<FileRecord>> filesOf(const QString &sourceName, const QString &pathName) override;
    std::optional<qint64> fileCount() override;
    bool deleteSource(Table table, const QString &sourceName) override;
    bool deleteAll(Table table) override;
    std::unique_ptr<FileList> newFileList() override;
    std::unique_ptr<CatalogueWriter> newWriter() override;
    std::unique_ptr<ReportAnswer> newAnswer() override;

private:
    bool removeSource(const QString &sourceName) override;
    bool removeAll() override;
    bool begin() override;
    bool commit() override;
    void rollback() override;

    Aliases aliases_;
    Database db_;
    static constexpr int tableCount = 4;
    bool open_[tableCount] = {};
    bool writable_[tableCount] = {};
    QString attached_[tableCount]; // the file each open table was attached from
    struct Wal {
        int frames = 0;    // in the -wal file after the last commit
        int restartAt = 0; // frames past the last start, or past the last try
    };
    Wal wal_[tableCount];
    int walRestartFrames_ = defaultWalRestartFrames;
    int spilledAtBegin_ = 0;
    QString lastError_;
    std::unique_ptr<BackgroundCheckpointer> checkpointer_;
    std::unique_ptr<FileBlockKeeper> blocks_;
    std::unique_ptr<FileLookupQueue> lookups_;

    static int walCommitted(void *self, sqlite3 *db, const char *schema, int frames);
    bool useWal(Table table);
    void useRollbackJournal(Table table);
    bool attachUnchecked(Table table, const QString &file);
    // SOURCEX open; made first when `create` and it is missing. False with
    // lastError() unset when it is missing and not to be made.
    bool openSourceExtras(bool create);
    // FILES and CTGRY attached in this order, so that they commit in it too.
    bool filesAttachedFirst();
    bool clean(const std::function<bool(FileTable &)> &files,
               const std::function<bool(CategoryTable &)> &categories);
};

} // namespace tarnwick
