#include "ImportSession.h"

#include "IndexParser.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FileLookupQueue.h"
#include "catalogue/Transaction.h"

#include <QElapsedTimer>

#include <optional>

namespace tarnwick {

struct ImportSession::State {
    Catalogue &catalogue;
    IndexParser &parser;
    qint64 commitIntervalMs;
    std::optional<Transaction> transaction;
    QElapsedTimer sinceBegin; // runs while a transaction is open
    QString error;
    int errorCode = 0;
    bool refused = false;
    int commits = 0;

    void tableFailed()
    {
        error = catalogue.lastError();
        errorCode = catalogue.database().errorCode();
        refused = false;
    }
};

ImportSession::ImportSession(Catalogue &catalogue, IndexParser &parser, qint64 commitIntervalMs)
    : d(new State{catalogue, parser, commitIntervalMs, std::nullopt, {}, {}, 0, false, 0})
{
}

ImportSession::~ImportSession()
{
    finish();
}

bool ImportSession::begin()
{
    if (d->catalogue.inTransaction())
        return true;
    d->transaction.emplace(d->catalogue);
    if (!*d->transaction) {
        d->tableFailed();
        d->transaction.reset();
        return false;
    }
    d->sinceBegin.start();
    return true;
}

bool ImportSession::handleLine(const QString &line)
{
    if (!begin())
        return false;
    if (d->parser.handleLine(line))
        return true;
    if (const QString refusal = d->parser.refusal(); !refusal.isEmpty()) {
        d->error = refusal;
        d->errorCode = 0;
        d->refused = true;
        return false;
    }
    // A failed statement changes nothing; the rows before it are whole and stay.
    d->tableFailed();
    return false;
}

bool ImportSession::lookUp()
{
    if (d->parser.lookups().work(lookupBudget))
        return true;
    d->tableFailed();
    return false;
}

bool ImportSession::endStep()
{
    if (!d->catalogue.inTransaction())
        return true;
    FileLookupQueue &lookups = d->parser.lookups();
    // A grown -wal file starts again when a transaction begins after all of
    // it is copied back. Once that is due, each step that finds the copy
    // done commits, so the transactions, and the copies of them, get short;
    // after a short one the step waits for its copy, and the next
    // transaction writes the file from its start.
    const bool restart = d->catalogue.walRestartDue();
    if (restart || commitTime()) {
        const bool shortOne = d->sinceBegin.elapsed() <= walRestartWaitMs;
        if (!commit())
            return false;
        if (restart && shortOne)
            d->catalogue.awaitWalRestart(walRestartWaitMs);
        // The files kept since the last batch make the next one; its lookups
        // come in the steps that do not commit, so the two never add up.
        lookups.close();
        return true;
    }
    if (lookups.full())
        lookups.close();
    return !lookups.busy() || lookUp();
}

bool ImportSession::finish()
{
    // The kept lookups in slices, committed as the steps commit, so that no
    // transaction grows past what a commit handles well.
    FileLookupQueue &lookups = d->parser.lookups();
    bool ok = true;
    while (ok && lookups.kept() > 0) {
        lookups.close();
        ok = begin() && lookUp() && (!commitTime() || commit());
    }
    // The rows stored before a failure stay.
    return commit() && ok;
}

bool ImportSession::commit()
{
    if (!d->transaction || !d->catalogue.inTransaction()) {
        d->transaction.reset(); // none, or ended by the failure of a statement
        return true;
    }
    const bool committed = d->transaction->commit();
    if (committed)
        ++d->commits;
    else
        d->tableFailed();
    // A commit that cannot finish leaves the tables as of the last commit.
    d->transaction.reset();
    return committed;
}

QString ImportSession::errorText() const
{
    return d->error;
}

int ImportSession::errorCode() const
{
    return d->errorCode;
}

bool ImportSession::lineRefused() const
{
    return d->refused;
}

int ImportSession::commits() const
{
    return d->commits;
}

bool ImportSession::commitTime() const
{
    return d->sinceBegin.elapsed() >= d->commitIntervalMs
        || d->catalogue.pagesSpilled() >= spilledPagesPerCommit;
}

bool ImportSession::commitDue() const
{
    return d->catalogue.inTransaction() && (commitTime() || d->catalogue.walRestartDue());
}

} // namespace tarnwick
