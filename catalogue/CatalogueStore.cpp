/*
 * Puts the store's own deletes, removeSource() and removeAll(), between two notices, so every kind
 * of store announces a Clean alike.
 */
#include "catalogue/CatalogueStore.h"

#include "catalogue/CatalogueChanges.h"

namespace tarnwick {

bool CatalogueStore::cleanSource(const QString &sourceName)
{
    const Aliases &of = aliases();
    CatalogueChanges::clearing(of, sourceName);
    // Held back until cleared() is told, so a false result skips nothing.
    const bool removed = removeSource(sourceName);
    CatalogueChanges::cleared(of, sourceName);
    return removed;
}

bool CatalogueStore::cleanAll()
{
    const Aliases &of = aliases();
    CatalogueChanges::clearing(of, QString());
    const bool removed = removeAll();
    CatalogueChanges::cleared(of, QString());
    return removed;
}

} // namespace tarnwick
