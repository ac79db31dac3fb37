#include "ImportSession.h"

#include "IndexParser.h"
#include "catalogue/CatalogueWriter.h"

#include <QElapsedTimer>

namespace tarnwick {

struct ImportSession::State {
    CatalogueWriter &catalogue;
    IndexParser &parser;
    qint64 commitIntervalMs;
    QElapsedTimer sinceBegin; // runs while a transaction is open
    QString error;
    bool diskFull = false;
    bool refused = false;
    bool failedInTransaction = false;
    bool ended = false; // importEnded() was called
    int commits = 0;

    void tableFailed()
    {
        error = catalogue.lastError();
        diskFull = catalogue.diskFull();
        refused = false;
        failedInTransaction = catalogue.inTransaction();
    }
};

ImportSession::ImportSession(CatalogueWriter &writer, IndexParser &parser, qint64 commitIntervalMs)
    : d(new State{writer, parser, commitIntervalMs, {}, {}, false, false, false, false, 0})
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
    if (!d->catalogue.begin()) {
        d->tableFailed();
        return false;
    }
    d->sinceBegin.start();
    d->failedInTransaction = false;
    return true;
}

bool ImportSession::handleLine(const QString &line)
{
    return parse([&] { return d->parser.handleLine(line); });
}

bool ImportSession::endInput()
{
    return parse([&] { return d->parser.endInput(); });
}

template <class Work>
bool ImportSession::parse(Work work)
{
    if (!begin())
        return false;
    if (work())
        return true;
    if (const QString refusal = d->parser.refusal(); !refusal.isEmpty()) {
        d->error = refusal;
        d->diskFull = false;
        d->refused = true;
        return false;
    }
    // A failed statement changes nothing; the rows before it are whole and stay.
    d->tableFailed();
    return false;
}

bool ImportSession::lookUp()
{
    if (d->catalogue.lookUpKept(lookupBudget))
        return true;
    d->tableFailed();
    return false;
}

bool ImportSession::commitTime() const
{
    return d->sinceBegin.elapsed() >= d->commitIntervalMs || d->catalogue.commitSoon();
}

bool ImportSession::commitDue() const
{
    return d->catalogue.inTransaction() && (commitTime() || d->catalogue.commitDue());
}

bool ImportSession::endStep()
{
    if (!d->catalogue.inTransaction())
        return true;
    // The step's rows go to the store (on a server, in one statement).
    if (!d->catalogue.endStep()) {
        d->tableFailed();
        return false;
    }
    // A grown -wal file starts again when a transaction begins after all of
    // it is copied back. Once that is due, each step that finds the copy
    // done commits, so the transactions, and the copies of them, get short;
    // after a short one the step waits for its copy, and the next
    // transaction writes the file from its start.
    const bool restart = d->catalogue.commitDue();
    if (restart || commitTime()) {
        const bool shortOne = d->sinceBegin.elapsed() <= walRestartWaitMs;
        if (!commit())
            return false;
        if (restart && shortOne)
            d->catalogue.awaitTidy(walRestartWaitMs);
        // The lookups kept since the last batch make the next one; they are
        // made in the steps that do not commit, so the two never add up.
        d->catalogue.closeKept();
        return true;
    }
    return lookUp();
}

bool ImportSession::finish()
{
    // The kept lookups in slices, committed as the steps commit, so that no
    // transaction grows past what a commit handles well.
    bool looked = true;
    while (looked && d->catalogue.keptLookups() > 0) {
        d->catalogue.closeKept();
        looked = begin() && lookUp() && (!commitTime() || commit());
    }
    // The rows stored before a failure stay.
    const bool stored = commit();
    if (stored && d->commits > 0 && !d->ended) {
        d->ended = true;
        d->catalogue.importEnded();
    }
    return stored && looked;
}

bool ImportSession::commit()
{
    if (!d->catalogue.inTransaction())
        return true; // none, or ended by the failure of a statement
    if (d->failedInTransaction && d->catalogue.failureEndsTransaction()) {
        // Nothing of it can be kept, and its failure was told already.
        d->catalogue.rollback();
        d->failedInTransaction = false;
        return true;
    }
    const bool committed = d->catalogue.commitKeepingLookups();
    if (committed) {
        ++d->commits;
    } else {
        d->tableFailed();
        // A commit that cannot finish leaves the tables as of the last commit.
        d->catalogue.rollback();
    }
    return committed;
}

QString ImportSession::errorText() const
{
    return d->error;
}

bool ImportSession::diskFull() const
{
    return d->diskFull;
}

bool ImportSession::lineRefused() const
{
    return d->refused;
}

QString ImportSession::rowsRemovedBehind()
{
    return d->catalogue.rowsRemovedBehind();
}

int ImportSession::commits() const
{
    return d->commits;
}

} // namespace tarnwick
