#include "catalogue/server/PgCatalogue.h"

#include "catalogue/server/PgSchema.h"

#include "catalogue/Delivery.h"

namespace tarnwick {

namespace {
int slot(Table table)
{
    return static_cast<int>(table);
}
} // namespace

PgCatalogue::PgCatalogue(const Aliases &aliases, const QString &server, AnswerMaker answers)
    : aliases_(aliases), server_(server), serverName_(describeConnectionString(server)),
      batch_(std::make_unique<pg::ImportBatch>(db_)), answers_(std::move(answers))
{
}

// Rolls back a transaction still open: nothing is committed by surprise.
PgCatalogue::~PgCatalogue()
{
    rollback();
}

QString PgCatalogue::tableLocation(Table table) const
{
    return QStringLiteral("the table %1 of the catalogue server (%2)")
        .arg(QString::fromLatin1(pg::quotedTableName(table)), serverName_);
}

QString PgCatalogue::writeProblem(Table table)
{
    // What this role may do is known once the table is open.
    if (!open(table) || isWritable(table))
        return {};
    return QStringLiteral("The role this program logs in as may not change %1.").arg(tableLocation(table));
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
    batch_ = std::make_unique<pg::ImportBatch>(db_);
    if (!db_.open(server_))
        return fail(QStringLiteral("cannot connect: %1").arg(db_.lastError()));
    // Dates travel as yyyy-MM-dd whatever the server's or the role's setting;
    // a Clean that meets an import's rows gives up after a few seconds.
    // (unless the role or the connection string sets a time of its own).
    if (!db_.run("SET datestyle = 'ISO, YMD'")
        || !db_.run("SELECT CASE WHEN current_setting('lock_timeout') = '0'"
                    " THEN set_config('lock_timeout', '5s', false) END"))
        return fail();
    if (const Outcome schema = pg::prepareSchema(db_, deliveredSources().records); !schema) {
        db_.close();
        return fail(schema.error);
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
    const pg::Result rights = db_.exec(
        "SELECT has_table_privilege($1, 'INSERT') AND has_table_privilege($1, 'UPDATE')"
        " AND has_table_privilege($1, 'DELETE'), has_table_privilege($1, 'SELECT')",
        {pg::quotedTableName(table)});
    if (!rights.ok())
        return fail();
    if (rights.bytes(0, 1) != "t")
        return fail(QStringLiteral("this role may not read the table %1")
                        .arg(QString::fromLatin1(pg::quotedTableName(table))));
    writable_[slot(table)] = rights.bytes(0, 0) == "t";
    open_[slot(table)] = true;
    lastError_.clear();
    return true;
}

void PgCatalogue::close(Table table)
{
    if (!isOpen(table))
        return;
    rollback();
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
    return succeed();
}

bool PgCatalogue::commit()
{
    if (!transaction_)
        return settle();
    const bool stored = settle();
    if (!stored) {
        const QString why = lastError_;
        rollback();
        lastError_ = why;
        return false;
    }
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
    return succeed();
}

void PgCatalogue::rollback()
{
    // Keeps lastError(): rolling back follows a failure.
    const QString before = lastError_;
    batch_->forget();
    if (db_.inPipeline())
        batch_->settle();
    if (transaction_ && !db_.isBroken())
        db_.run("ROLLBACK");
    transaction_ = false;
    lastError_ = before;
}

bool PgCatalogue::inTransaction() const
{
    return transaction_;
}

} // namespace tarnwick
