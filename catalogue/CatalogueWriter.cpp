#include "CatalogueWriter.h"

#include "Catalogue.h"

namespace tarnwick {

TableFilesWriter::TableFilesWriter(Catalogue &catalogue)
    : cat_(catalogue), categories_(catalogue), files_(catalogue)
{
}

bool TableFilesWriter::addFile(const FileRecord &record)
{
    return files_.markOrAdd(record) != FileTable::Mark::Failed;
}

bool TableFilesWriter::begin()
{
    transaction_.emplace(cat_);
    if (*transaction_)
        return true;
    transaction_.reset();
    return false;
}

bool TableFilesWriter::commit()
{
    if (!transaction_)
        return true;
    const bool committed = transaction_->commit();
    if (committed)
        transaction_.reset();
    return committed;
}

bool TableFilesWriter::rollback()
{
    transaction_.reset();
    return true;
}

bool TableFilesWriter::inTransaction() const
{
    return transaction_ && transaction_->isActive() && cat_.inTransaction();
}

bool TableFilesWriter::commitDue() const
{
    return cat_.walRestartDue();
}

void TableFilesWriter::awaitTidy(int ms)
{
    cat_.awaitWalRestart(ms);
}

QString TableFilesWriter::lastError() const
{
    return cat_.lastError();
}

bool TableFilesWriter::diskFull() const
{
    return (cat_.database().errorCode() & 0xff) == SQLITE_FULL;
}

} // namespace tarnwick
