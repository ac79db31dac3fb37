/*
 * Holds an import's transaction across many calls and, for the table files, hands the import's
 * files to the connection's lookup queue. Kept lookups have to be made inside the transaction, so
 * commit() makes them first, while commitKeepingLookups() leaves them for later.
 */
#include "CatalogueWriter.h"

#include "Catalogue.h"
#include "FileLookupQueue.h"

namespace tarnwick {

bool CatalogueWriter::begin()
{
    transaction_.emplace(store_);
    if (*transaction_)
        return true;
    // A Transaction that did not start is dropped, so a held one has begun.
    transaction_.reset();
    return false;
}

bool CatalogueWriter::commit()
{
    // A failed lookup skips the commit and leaves the transaction held for rollback().
    return lookUpAllKept() && commitKeepingLookups();
}

bool CatalogueWriter::commitKeepingLookups()
{
    if (!transaction_)
        return true;
    const bool committed = transaction_->commit();
    if (committed)
        transaction_.reset();
    return committed;
}

void CatalogueWriter::rollback()
{
    transaction_.reset();
}

bool CatalogueWriter::inTransaction() const
{
    return transaction_ && transaction_->isActive() && store_.inTransaction();
}

QString CatalogueWriter::lastError() const
{
    return store_.lastError();
}

TableFilesWriter::TableFilesWriter(Catalogue &catalogue)
    : CatalogueWriter(catalogue), cat_(catalogue), categories_(catalogue)
{
}

bool TableFilesWriter::addFile(const FileRecord &record)
{
    return cat_.lookups().markOrAdd(record);
}

bool TableFilesWriter::commitSoon() const
{
    return cat_.pagesSpilled() >= spilledPagesPerCommit;
}

qint64 TableFilesWriter::keptLookups() const
{
    return cat_.lookups().kept();
}

void TableFilesWriter::closeKept()
{
    cat_.lookups().close();
}

bool TableFilesWriter::lookUpAllKept()
{
    FileLookupQueue &lookups = cat_.lookups();
    // A batch closes only once the previous one is done, so a second round may be needed for the
    // one still filling.
    while (lookups.kept() > 0) {
        lookups.close();
        if (!lookups.work(std::chrono::nanoseconds::max()))
            return false;
    }
    return true;
}

bool TableFilesWriter::lookUpKept(std::chrono::nanoseconds budget)
{
    FileLookupQueue &lookups = cat_.lookups();
    if (lookups.full())
        lookups.close();
    return !lookups.busy() || lookups.work(budget);
}

bool TableFilesWriter::commitDue() const
{
    return cat_.walRestartDue();
}

void TableFilesWriter::awaitTidy(int ms)
{
    cat_.awaitWalRestart(ms);
}

bool TableFilesWriter::diskFull() const
{
    // The low byte of an SQLite extended result code is its primary code.
    return (cat_.database().errorCode() & 0xff) == SQLITE_FULL;
}

} // namespace tarnwick
