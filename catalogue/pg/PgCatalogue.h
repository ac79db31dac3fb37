#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/Catalogue.h"
#include "catalogue/pg/Pg.h"
#include "catalogue/pg/PgImportBatch.h"

#include <QString>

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
class PgCatalogue {
public:
    PgCatalogue(const Aliases &aliases, const QString &server);
    ~PgCatalogue();
    PgCatalogue(const PgCatalogue &) = delete;
    PgCatalogue &operator=(const PgCatalogue &) = delete;

    const Aliases &aliases() const { return aliases_; }
    // "database tarnwick on dbhost:5432 as tarnwick", from the connection string.
    QString serverName() const { return serverName_; }

    bool open(Table table);
    void close(Table table);
    bool isOpen(Table table) const;
    // Open, and this role may add, change and delete its rows.
    bool isWritable(Table table) const;

    // One transaction over the three tables. commit() fails when a statement
    // in it failed: the server then keeps nothing of it.
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    QString lastError() const { return lastError_; }
    void setLastError(const QString &text) { lastError_ = text; }
    // Sets lastError() from the connection's last failure, naming the server.
    bool fail(const QString &what = QString());

    pg::Connection &connection() { return db_; }
    // The import's queued writes. Every other operation settles them first.
    pg::ImportBatch &batch() { return *batch_; }
    // Sends what is queued and waits for the server's answer.
    bool settle();

private:
    bool connect();

    Aliases aliases_;
    QString server_;
    QString serverName_;
    pg::Connection db_;
    std::unique_ptr<pg::ImportBatch> batch_;
    bool connected_ = false; // connected, and the tables checked
    bool transaction_ = false; // begun and not yet ended, even when the connection dropped
    bool open_[3] = {false, false, false};
    bool writable_[3] = {false, false, false};
    QString lastError_;
};

} // namespace tarnwick
