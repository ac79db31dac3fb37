/*
 * Keeps one PostgreSQL connection for the three catalogue tables, with the import's queued writes
 * and one transaction over them all. Opening a table connects if need be, checks the schema, then
 * asks what the role may do. settle() is the gate in front of BEGIN and COMMIT: it reconnects and
 * empties the queue, so queued writes land on the right side of either. transaction_ outlives a
 * dropped connection, which makes connect() refuse until commit() or rollback() has ended it.
 */
#include "PgCatalogue.h"

#include "PgSchema.h"

#include "catalogue/DeliveredCatalogue.h"

namespace tarnwick {

namespace {
int slot(Table table)
{
    return static_cast<int>(table);
}
} // namespace

PgCatalogue::PgCatalogue(const Aliases &aliases, const QString &server)
    : aliases_(aliases), server_(server), serverName_(pg::describeConnectionString(server)),
      batch_(std::make_unique<pg::ImportBatch>(db_))
{
}

PgCatalogue::~PgCatalogue()
{
    if (inTransaction())
        commit();
}

bool PgCatalogue::fail(const QString &what)
{
    const QString reason = what.isEmpty() ? db_.lastError() : what;
    lastError_ = QStringLiteral("The catalogue server (%1): %2").arg(serverName_, reason);
    return false;
}

bool PgCatalogue::connect()
{
    if (connected_ && db_.isOpen() && !db_.isBroken())
        return true;
    if (transaction_)
        return fail(QStringLiteral("the connection was lost; the work since the last commit is not stored"));
    // A connection that dropped took its transaction and its prepared statements along.
    connected_ = false;
    // The batch is made anew because what the old one had prepared went with the old connection.
    batch_ = std::make_unique<pg::ImportBatch>(db_);
    if (!db_.open(server_))
        return fail(QStringLiteral("cannot connect: %1").arg(db_.lastError()));
    // Dates travel as yyyy-MM-dd whatever the server's or the role's setting.
    if (!db_.run("SET datestyle = 'ISO, YMD'"))
        return fail();
    QString problem;
    const std::vector<SourceRecord> sources = deliveredSources(&problem);
    if (!pg::prepareSchema(db_, sources, &problem)) {
        db_.close();
        return fail(problem);
    }
    connected_ = true;
    return true;
}

bool PgCatalogue::open(Table table)
{
    if (isOpen(table) && connected_ && !db_.isBroken())
        return true;
    if (!connect())
        return false;
    // One row comes back: column 0 holds the three write rights together, column 1 the right to
    // read.
    const pg::Result rights = db_.exec(
        "SELECT has_table_privilege($1, 'INSERT') AND has_table_privilege($1, 'UPDATE')"
        " AND has_table_privilege($1, 'DELETE'), has_table_privilege($1, 'SELECT')",
        {pg::quotedTableName(table)});
    if (!rights.ok())
        return fail();
    if (rights.bytes(0, 1) != "t")
        return fail(QStringLiteral("this role may not read the table %1")
                        .arg(QString::fromLatin1(pg::quotedTableName(table))));
    // A role that may only read still opens the table; isWritable() then answers false.
    writable_[slot(table)] = rights.bytes(0, 0) == "t";
    open_[slot(table)] = true;
    lastError_.clear();
    return true;
}

void PgCatalogue::close(Table table)
{
    if (!isOpen(table))
        return;
    // The transaction spans all three tables, so closing one of them commits the work on the
    // others too.
    if (inTransaction())
        commit();
    open_[slot(table)] = false;
}

bool PgCatalogue::isOpen(Table table) const
{
    return open_[slot(table)];
}

bool PgCatalogue::isWritable(Table table) const
{
    return isOpen(table) && writable_[slot(table)];
}

bool PgCatalogue::settle()
{
    if (!connect())
        return false;
    if (!batch_->pending())
        return true;
    if (batch_->flush() && batch_->settle())
        return true;
    return fail(batch_->lastError());
}

bool PgCatalogue::begin()
{
    if (transaction_)
        return fail(QStringLiteral("a transaction is open already"));
    if (!settle())
        return false;
    if (!db_.run("BEGIN"))
        return fail();
    transaction_ = true;
    return true;
}

bool PgCatalogue::commit()
{
    if (!transaction_)
        return settle();
    const bool stored = settle();
    if (!stored) {
        // rollback() can set lastError_ itself, so the reason the queue failed is kept and put
        // back.
        const QString why = lastError_;
        rollback();
        lastError_ = why;
        return false;
    }
    // Cleared before COMMIT is sent: whatever the answer, the transaction is over and begin() must
    // work again.
    transaction_ = false;
    const pg::Result result = db_.exec("COMMIT");
    if (!result.ok()) {
        batch_->forget();
        return fail();
    }
    // A transaction in which a statement failed ends as a rollback.
    if (result.commandTag() != "COMMIT") {
        batch_->forget();
        return fail(QStringLiteral("the work since the last commit was undone: a statement in it failed"));
    }
    return true;
}

bool PgCatalogue::rollback()
{
    batch_->forget();
    if (!transaction_)
        return true;
    transaction_ = false;
    if (db_.isBroken())
        return true; // the server has ended it
    // In pipeline mode the answers still due are read first, so that ROLLBACK goes out on a
    // connection ready for a plain statement.
    if (db_.inPipeline())
        batch_->settle();
    return db_.run("ROLLBACK") || fail();
}

bool PgCatalogue::inTransaction() const
{
    return transaction_;
}

} // namespace tarnwick
