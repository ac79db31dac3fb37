#pragma once

#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Records.h"
#include "catalogue/Transaction.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <utility>

namespace tarnwick {

class Catalogue;
class CatalogueStore;

// What an import writes through, whichever store holds the catalogue: the
// categories and files of its work steps, inside the transactions that the
// import session begins and ends.
class CatalogueWriter {
public:
    explicit CatalogueWriter(CatalogueStore &store) : store_(store) {}
    // Rolls back what is not committed. A writer that began tells
    // CatalogueChanges written() here, and writing() at its first begin().
    virtual ~CatalogueWriter();

    // A category the source has already is replaced.
    virtual bool putCategory(const CategoryRecord &record) = 0;
    // Marked seen when its key is there, added otherwise; stored at once or
    // by endStep() at the latest.
    virtual bool addFile(const FileRecord &record) = 0;
    // The end of a work step: what it handed over goes to the store.
    virtual bool endStep() { return true; }
    // The import's last commit is made: the store may look over what it wrote.
    virtual void importEnded() {}
    // Once the last commit is made: what another program removed of the
    // import's rows while it ran, said for a box; "" when nothing is known
    // to be missing. (A server's Clean waits for the import's lock instead.)
    virtual QString rowsRemovedBehind() { return {}; }

    // A Transaction held for the import. commit() first makes every kept
    // lookup (see below); the import session, which makes them a part at a
    // time, commits with commitKeepingLookups().
    bool begin();
    bool commit();
    bool commitKeepingLookups();
    void rollback();
    bool inTransaction() const;

    // A commit at the end of this step would let the store tidy up (the
    // table files' -wal file start again); awaitTidy() is then called after a
    // short transaction's commit and waits at most ms.
    virtual bool commitDue() const { return false; }
    virtual void awaitTidy(int ms) { (void)ms; }
    // A commit at the end of this step keeps the next commit short.
    virtual bool commitSoon() const { return false; }

    // Lookups the writer keeps back from addFile() to make them later, in an
    // order that suits the store (the table files: those of large categories,
    // in date order, see FileLookupQueue). closeKept() ends the batch being
    // kept, once the last one is done; lookUpKept() makes the closed batch's
    // lookups for about `budget`; keptLookups() is what is left of both.
    virtual qint64 keptLookups() const { return 0; }
    virtual void closeKept() {}
    // Every kept lookup at once.
    virtual bool lookUpAllKept() { return true; }
    virtual bool lookUpKept(std::chrono::nanoseconds budget)
    {
        (void)budget;
        return true;
    }

    QString lastError() const;
    // The last failure was a full disk.
    virtual bool diskFull() const { return false; }
    // A failed statement ends the transaction, and what it did before is
    // lost (a server's); on the table files the rows before it stay.
    virtual bool failureEndsTransaction() const { return false; }

protected:
    // The source the import writes, for written(); the first one named counts.
    void noteSource(const QString &sourceName)
    {
        if (source_.isEmpty())
            source_ = sourceName;
    }

private:
    CatalogueStore &store_;
    std::optional<Transaction> transaction_;
    bool began_ = false;
    QString source_;
};

// The writer over the table files in :cica:.
class TableFilesWriter final : public CatalogueWriter {
public:
    explicit TableFilesWriter(Catalogue &catalogue);

    // A transaction that has made the page cache write out this many pages
    // commits at the end of the step: a commit after a page was written out
    // and changed again reads back every page the transaction wrote, to
    // rewrite their checksums.
    static constexpr int spilledPagesPerCommit = 2048;

    bool putCategory(const CategoryRecord &record) override;
    bool addFile(const FileRecord &record) override;
    QString rowsRemovedBehind() override;
    bool commitDue() const override;
    void awaitTidy(int ms) override;
    bool commitSoon() const override;
    qint64 keptLookups() const override;
    void closeKept() override;
    bool lookUpAllKept() override;
    bool lookUpKept(std::chrono::nanoseconds budget) override;
    bool diskFull() const override;

private:
    // SQLite's count of other connections' commits to CTGRY.DB and FILES.DB.
    std::optional<std::pair<qint64, qint64>> othersCommits() const;
    void noteFirstWrite();

    Catalogue &cat_;
    CategoryTable categories_;
    // Taken at the first write: when others committed since, the categories
    // written are looked up again at the end.
    std::optional<std::pair<qint64, qint64>> othersAtStart_;
    bool started_ = false;
    QString sourceName_;
    std::map<QString, QString> categoriesPut_; // name, and the path it was last put with
};

} // namespace tarnwick
