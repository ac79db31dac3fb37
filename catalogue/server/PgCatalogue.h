#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/ReportAnswer.h"
#include "catalogue/ServerAddress.h"
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgImportBatch.h"

#include <QString>

#include <functional>
#include <memory>

namespace tarnwick {

// The catalogue on a PostgreSQL server: SOURCE, CTGRY and FILES are tables of
// the database that `server` (a libpq connection string or URI) names. The
// index files stay in :cica:, the user's own files in :priv:.
//
// The first open() connects, and on a database without the tables creates
// them (SOURCE with the delivered sources); tables of those names that differ
// from the definition are refused, and nothing is changed. A connection that
// dropped is made again by the next action; inside a transaction, only once
// commit() or rollback() has said that its work was lost. Passwords come only
// from libpq's own sources (~/.pgpass, PGPASSWORD, a service file), and no
// message names more of the server than serverName().
//
// The report's answer table stays a file in :priv:, made by `answers` (the
// factory gives the table files' one); without it a report fails.
class PgCatalogue final : public CatalogueStore {
public:
    using AnswerMaker = std::function<std::unique_ptr<ReportAnswer>(const Aliases &, ReportRows &)>;

    PgCatalogue(const Aliases &aliases, const QString &server, AnswerMaker answers = {});
    ~PgCatalogue() override;
    PgCatalogue(const PgCatalogue &) = delete;
    PgCatalogue &operator=(const PgCatalogue &) = delete;

    const Aliases &aliases() const override { return aliases_; }
    // "database tarnwick on dbhost:5432 as tarnwick", from the connection string.
    QString serverName() const { return serverName_; }
    // The connection string it was made with.
    QString serverAddress() const { return server_; }
    QString tableLocation(Table table) const override;
    QString writeProblem(Table table) override;
    bool tableExists(Table) const override { return true; }

    bool open(Table table) override;
    void close(Table table) override;
    bool isOpen(Table table) const override;
    // Open, and this role may add, change and delete its rows.
    bool isWritable(Table table) const override;
    // A transaction is one on the server; its commit fails when a statement
    // in it failed, and the server then keeps nothing of it.
    bool inTransaction() const override;

    QString lastError() const override { return lastError_; }
    // Sets lastError() from the connection's last failure (or `what`),
    // naming the server.
    bool fail(const QString &what = QString()) override;
    bool succeed()
    {
        lastError_.clear();
        return true;
    }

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
    SourceLock lockSourceForImport(const QString &sourceName) override;
    std::unique_ptr<FileList> newFileList() override;
    std::unique_ptr<CatalogueWriter> newWriter() override;
    std::unique_ptr<ReportAnswer> newAnswer() override;

    pg::Connection &connection() { return db_; }
    // Runs `change` in a transaction of its own that first waits (at most
    // lock_timeout) for the lock an import of the source holds, or for every
    // import when `sourceName` is null.
    bool whileNoImport(const QString &sourceName, const std::function<bool()> &change);
    // The import's queued writes. Every other operation settles them first.
    pg::ImportBatch &batch() { return *batch_; }
    // Sends what is queued and waits for the server's answer.
    bool settle();

private:
    bool removeSource(const QString &sourceName) override;
    bool removeAll() override;
    bool begin() override;
    bool commit() override;
    void rollback() override;
    bool connect();

    Aliases aliases_;
    QString server_;
    QString serverName_;
    pg::Connection db_;
    std::unique_ptr<pg::ImportBatch> batch_;
    bool connected_ = false; // connected, and the tables checked
    bool transaction_ = false; // begun and not yet ended, even when the connection dropped
    bool open_[4] = {};
    bool writable_[4] = {};
    QString lastError_;
    AnswerMaker answers_;
    std::unique_ptr<ReportRows> reportRows_;
};

} // namespace tarnwick
