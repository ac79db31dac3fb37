#pragma once

#include "catalogue/Records.h"
#include "catalogue/Transaction.h"

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <optional>

namespace tarnwick {

class CatalogueStore;

// What an import writes through, whichever store holds the catalogue: rows,
// and the boundaries of its work steps and transactions. How the rows reach
// the store (in batches, looked up later in an order that suits it, in one
// statement a step) is the store's own business; the import only says where
// a step ends and when it wants its rows kept.
//
//     writer.begin();
//     writer.putCategory(category);  writer.addFile(file); ...
//     writer.endStep(Boundary::Step or Boundary::Commit, budget);  // each step
//     writer.finish(interval);        // at the end, an abort or an error
class CatalogueWriter {
public:
    explicit CatalogueWriter(CatalogueStore &store) : store_(store) {}
    // Rolls back what is not committed. A writer that began tells
    // CatalogueChanges written() here, and writing() at its first begin().
    virtual ~CatalogueWriter();

    // A category the source has already is replaced.
    virtual bool putCategory(const CategoryRecord &record) = 0;
    // Marked seen when its key is there, added otherwise; stored by the end
    // of the step, or (kept back by the store) by finish() at the latest.
    virtual bool addFile(const FileRecord &record) = 0;

    // Opens the transaction the rows go into; true when one is open already.
    bool begin();
    bool inTransaction() const;

    enum class Boundary {
        Step,   // the step's rows go to the store
        Commit, // and what the store holds of them is committed
    };
    // The end of a work step. The store may take about `budget` for work of
    // its own (rows it kept back, a tidy-up after the commit), no more.
    virtual bool endStep(Boundary boundary = Boundary::Step,
                         std::chrono::milliseconds budget = std::chrono::milliseconds(0));
    // The store asks for a commit at the end of this step: one now keeps the
    // next one short.
    virtual bool commitWanted() const { return false; }
    // Everything handed over is stored and committed.
    virtual bool commit();
    // The import's end (its last line, an abort, an error): everything
    // handed over is stored, in transactions committed at least every
    // `commitInterval`; then the store may look over what the import wrote.
    // The rows stored before a failure stay. The writer may be used again.
    virtual bool finish(std::chrono::milliseconds commitInterval);

    // Why the last call failed (begin() forgets what failed before it).
    QString lastError() const;
    // The last failure was a full disk.
    bool diskFull() const;
    // Once finish() is done: what another program removed of the import's
    // rows while it ran, said for a box; "" when nothing is known to be
    // missing. (A server's Clean waits for the import's lock instead.)
    virtual QString rowsRemovedBehind() { return {}; }

    // Transactions committed so far, for tests and the benchmarks.
    int commits() const { return commits_; }

protected:
    // Every commit of the writer goes through here; a commit that cannot
    // finish is rolled back, leaving the tables as of the last one.
    bool commitTransaction();
    void rollback();
    // Milliseconds since the open transaction began.
    qint64 transactionAge() const { return sinceBegin_.elapsed(); }
    // Keeps the store's account of the failure, for lastError() and
    // diskFull(), past what follows it (a rollback, the commit of the rows
    // before it); returns false.
    bool failed();
    // The store's own account: its last failure was a full disk.
    virtual bool storeFull() const { return false; }
    // finish() has committed everything; called once commits were made since
    // the last call.
    virtual void importEnded() {}

protected:
    // The source the import writes, for written(); the first one named counts.
    void noteSource(const QString &sourceName)
    {
        if (source_.isEmpty())
            source_ = sourceName;
    }

private:
    struct Failure {
        QString text;
        bool full = false;
    };
    CatalogueStore &store_;
    std::optional<Transaction> transaction_;
    QElapsedTimer sinceBegin_;
    std::optional<Failure> failure_;
    int commits_ = 0;
    int commitsEnded_ = 0; // commits_ at the last importEnded()
    bool began_ = false;
    QString source_;
};

} // namespace tarnwick
