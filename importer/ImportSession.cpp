#include "ImportSession.h"

#include "IndexParser.h"
#include "catalogue/CatalogueWriter.h"

#include <QElapsedTimer>

namespace tarnwick {

struct ImportSession::State {
    std::unique_ptr<CatalogueWriter> ownWriter; // over table files, when given a catalogue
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
    : d(new State{nullptr, writer, parser, commitIntervalMs, {}, {}, false, false, false, false, 0})
{
}

ImportSession::ImportSession(Catalogue &catalogue, IndexParser &parser, qint64 commitIntervalMs)
{
    auto writer = std::make_unique<TableFilesWriter>(catalogue);
    d.reset(new State{nullptr, *writer, parser, commitIntervalMs, {}, {}, false, false, false, false, 0});
    d->ownWriter = std::move(writer);
}

ImportSession::~ImportSession()
{
    finish();
}

bool ImportSession::handleLine(const QString &line)
{
    if (!d->catalogue.inTransaction()) {
        if (!d->catalogue.begin()) {
            d->tableFailed();
            return false;
        }
        d->sinceBegin.start();
        d->failedInTransaction = false;
    }
    if (d->parser.handleLine(line))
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
    if (!restart && d->sinceBegin.elapsed() < d->commitIntervalMs)
        return true;
    const bool shortOne = d->sinceBegin.elapsed() <= walRestartWaitMs;
    if (!commit())
        return false;
    if (restart && shortOne)
        d->catalogue.awaitTidy(walRestartWaitMs);
    return true;
}

bool ImportSession::finish()
{
    const bool stored = commit();
    if (stored && d->commits > 0 && !d->ended) {
        d->ended = true;
        d->catalogue.importEnded();
    }
    return stored;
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
    const bool committed = d->catalogue.commit();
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

int ImportSession::commits() const
{
    return d->commits;
}

} // namespace tarnwick
