// TableFilesCatalogue's operations on the sources as the Sources window changes them:
// SOURCE.DB and SOURCEX.DB, both in the rollback journal, so one transaction
// changes both or neither.
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/SourceExtraTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/Transaction.h"

namespace tarnwick {

bool TableFilesCatalogue::openSourceExtras(bool create)
{
    if (isOpen(Table::SourceExtra))
        return true;
    if (!tableExists(Table::SourceExtra) && !create) {
        // False with an empty lastError_ means that there is no table, false with a text that
        // something failed. The callers below rely on this difference.
        lastError_.clear();
        return false;
    }
    // The parameter hides the method of the same name, hence this->.
    return this->create(Table::SourceExtra) && open(Table::SourceExtra);
}

bool TableFilesCatalogue::addSource(SourceRecord &record)
{
    qint64 id = 0;
    // The record gets its id only after the insert succeeded; on failure it stays as the caller
    // gave it.
    if (!SourceTable(*this).append(record, &id))
        return false;
    record.id = id;
    return true;
}

bool TableFilesCatalogue::updateSource(const SourceRecord &record)
{
    SourceTable table(*this);
    // The stored record is read first because the extras are keyed by name: after the update the
    // old name could no longer be found by this id.
    const Lookup<SourceRecord> before = table.findById(record.id);
    if (before.isFailed())
        return false;
    if (!before)
        return fail(QStringLiteral("%1: the source is no longer in the table.").arg(path(Table::Source)));
    const bool renamed = before->sourceName != record.sourceName;
    // An absent SOURCEX table is no failure, as it holds nothing to rename. An open that failed
    // stops here, before SOURCE is changed.
    if (renamed && !openSourceExtras(false) && !lastError_.isEmpty())
        return false;
    Transaction transaction(*this);
    if (!transaction || !table.update(record))
        return false;
    // Renaming "A" to "B" moves the extras of "A" to "B" in the same transaction. The table may
    // still be closed here, when it does not exist.
    if (renamed && isOpen(Table::SourceExtra)
        && !SourceExtraTable(*this).rename(before->sourceName, record.sourceName))
        return false;
    return transaction.commit();
}

bool TableFilesCatalogue::removeSource(qint64 id)
{
    SourceTable table(*this);
    const Lookup<SourceRecord> record = table.findById(id);
    if (record.isFailed())
        return false;
    // A source already gone counts as removed, unlike in updateSource(), where it is an error.
    if (!record)
        return succeed();
    if (!openSourceExtras(false) && !lastError_.isEmpty())
        return false;
    Transaction transaction(*this);
    if (!transaction || !table.remove(id))
        return false;
    // Uses the name read before the delete, since the row that held it is gone by now.
    if (isOpen(Table::SourceExtra) && !SourceExtraTable(*this).remove(record->sourceName))
        return false;
    return transaction.commit();
}

Lookup<SourceExtras> TableFilesCatalogue::sourceExtras(const QString &sourceName)
{
    // No table means that nothing is stored for any source, so the answer is "not found" rather
    // than "failed".
    if (!openSourceExtras(false))
        return lastError_.isEmpty() ? Lookup<SourceExtras>::notFound() : Lookup<SourceExtras>::failed();
    return SourceExtraTable(*this).find(sourceName);
}

bool TableFilesCatalogue::setListingAddress(const QString &sourceName, const QString &address)
{
    // No table is made only to hold that there is no address.
    if (address.isEmpty() && !tableExists(Table::SourceExtra))
        return succeed();
    // Where the table exists, an empty address is written too, so that it replaces an earlier one.
    return openSourceExtras(true) && SourceExtraTable(*this).setListingAddress(sourceName, address);
}

bool TableFilesCatalogue::setFetchValidators(const QString &sourceName, const FetchValidators &validators)
{
    // Makes the table if need be, whatever the validators hold. When it cannot be opened, nothing
    // is written.
    return openSourceExtras(true) && SourceExtraTable(*this).setValidators(sourceName, validators);
}

} // namespace tarnwick
