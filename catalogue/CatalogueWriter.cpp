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
    return cat_.begin();
}

bool TableFilesWriter::commit()
{
    return cat_.commit();
}

bool TableFilesWriter::rollback()
{
    return cat_.rollback();
}

bool TableFilesWriter::inTransaction() const
{
    return cat_.inTransaction();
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
