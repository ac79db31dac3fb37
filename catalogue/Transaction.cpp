/*
 * Ties a catalogue transaction to an object's life: the constructor begins it, and the destructor
 * rolls it back if it is still active.
 */
#include "catalogue/Transaction.h"

#include "catalogue/CatalogueStore.h"

namespace tarnwick {

Transaction::Transaction(CatalogueStore &catalogue)
    : cat_(catalogue), active_(catalogue.begin()), began_(active_)
{
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!active_)
        return began_ ? cat_.fail(QStringLiteral("the transaction has ended already")) : false;
    if (!cat_.commit())
        return false;
    active_ = false;
    return true;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    // Cleared first, so the destructor does not roll back twice.
    active_ = false;
    cat_.rollback();
}

} // namespace tarnwick
