/*
 * Runs the parser inside the writer's transactions and keeps the last failure of either as one
 * error state. Each line, and the end of input, first makes sure a transaction is open; endStep()
 * then picks a commit or a plain step boundary. The writer and parser are held by reference and
 * must outlive the session, since its destructor still calls finish().
 */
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
    int commitsBefore = 0; // the writer's commits when the session began

    void tableFailed()
    {
        error = catalogue.lastError();
        diskFull = catalogue.diskFull();
        refused = false;
    }
};

ImportSession::ImportSession(CatalogueWriter &writer, IndexParser &parser, qint64 commitIntervalMs)
    : d(new State{writer, parser, commitIntervalMs, {}, {}, false, false, writer.commits()})
{
}

ImportSession::~ImportSession()
{
    // A failure here reaches no caller; call finish() beforehand to learn of it.
    finish();
}

bool ImportSession::begin()
{
    const bool open = d->catalogue.inTransaction();
    if (!d->catalogue.begin()) {
        d->tableFailed();
        return false;
    }
    // Only a new transaction restarts the clock; restarting per line would keep postponing the
    // timed commit.
    if (!open)
        d->sinceBegin.start();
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
    // Asked first, because the parser returns false both for a refused line and for failed table
    // work.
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

bool ImportSession::commitDue() const
{
    return d->catalogue.inTransaction()
        && (d->sinceBegin.elapsed() >= d->commitIntervalMs || d->catalogue.commitWanted());
}

bool ImportSession::endStep()
{
    if (!d->catalogue.inTransaction())
        return true;
    // With a 500 ms interval, a step ending 480 ms in gets Step unless the writer wants a commit;
    // at 510 ms it gets Commit.
    const auto boundary = commitDue() ? CatalogueWriter::Boundary::Commit : CatalogueWriter::Boundary::Step;
    if (d->catalogue.endStep(boundary, boundaryBudget))
        return true;
    d->tableFailed();
    return false;
}

bool ImportSession::finish()
{
    if (d->catalogue.finish(std::chrono::milliseconds(d->commitIntervalMs)))
        return true;
    d->tableFailed();
    return false;
}

QString ImportSession::lastError() const
{
    // Success does not clear this, so it is meaningful only after a call returned false.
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
    return d->catalogue.commits() - d->commitsBefore;
}

} // namespace tarnwick
