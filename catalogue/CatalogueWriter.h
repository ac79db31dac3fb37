#pragma once

#include "CategoryTable.h"
#include "FileTable.h"
#include "Records.h"
#include "Transaction.h"

#include <QString>

#include <optional>

namespace tarnwick {

class Catalogue;
class CatalogueStore;

// What an import writes through, whichever store holds the catalogue: the
// categories and files of its work steps, inside the transactions that the
// import session begins and ends.
class CatalogueWriter {
public:
    explicit CatalogueWriter(CatalogueStore &store) : store_(store) {}
    virtual ~CatalogueWriter() = default;

    // A category the source has already is replaced.
    virtual bool putCategory(const CategoryRecord &record) = 0;
    // Marked seen when its key is there, added otherwise; stored at once or
    // by endStep() at the latest.
    virtual bool addFile(const FileRecord &record) = 0;
    // The end of a work step: what it handed over goes to the store.
    virtual bool endStep() { return true; }
    // The import's last commit is made: the store may look over what it wrote.
    virtual void importEnded() {}

    // A Transaction held for the import.
    bool begin();
    bool commit();
    void rollback();
    bool inTransaction() const;

    // A commit at the end of this step would let the store tidy up (the
    // table files' -wal file start again); awaitTidy() is then called after a
    // short transaction's commit and waits at most ms.
    virtual bool commitDue() const { return false; }
    virtual void awaitTidy(int ms) { (void)ms; }

    QString lastError() const;
    // The last failure was a full disk.
    virtual bool diskFull() const { return false; }
    // A failed statement ends the transaction, and what it did before is
    // lost (a server's); on the table files the rows before it stay.
    virtual bool failureEndsTransaction() const { return false; }

private:
    CatalogueStore &store_;
    std::optional<Transaction> transaction_;
};

// The writer over the table files in :cica:.
class TableFilesWriter final : public CatalogueWriter {
public:
    explicit TableFilesWriter(Catalogue &catalogue);

    bool putCategory(const CategoryRecord &record) override { return categories_.put(record); }
    bool addFile(const FileRecord &record) override;
    bool commitDue() const override;
    void awaitTidy(int ms) override;
    bool diskFull() const override;

private:
    Catalogue &cat_;
    CategoryTable categories_;
    FileTable files_;
};

} // namespace tarnwick
