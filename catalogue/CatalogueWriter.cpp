#include "CatalogueWriter.h"

#include "Catalogue.h"

namespace tarnwick {

bool CatalogueWriter::begin()
{
    transaction_.emplace(store_);
    if (*transaction_)
        return true;
    transaction_.reset();
    return false;
}

bool CatalogueWriter::commit()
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
    : CatalogueWriter(catalogue), cat_(catalogue), categories_(catalogue), files_(catalogue)
{
}

bool TableFilesWriter::addFile(const FileRecord &record)
{
    return files_.markOrAdd(record) != FileTable::Mark::Failed;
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
    return (cat_.database().errorCode() & 0xff) == SQLITE_FULL;
}

} // namespace tarnwick
