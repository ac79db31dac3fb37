/*
 * Chooses the search by where the catalogue lives: table files when no server is named, otherwise
 * the PostgreSQL server.
 */
#include "catalogue/FindSearch.h"

#include "catalogue/files/TableFilesFindSearch.h"
#include "catalogue/server/PgFind.h"

namespace tarnwick {

std::unique_ptr<FindSearch> newFindSearch(const Aliases &aliases)
{
    if (aliases.catalogueServer().isEmpty())
        return std::make_unique<TableFilesFindSearch>(aliases);
    return std::make_unique<PgFindSearch>(aliases);
}

} // namespace tarnwick
