/*
 * Chooses the find catch-up by where the catalogue is: the server's when the aliases name one,
 * else the local one.
 */
#include "catalogue/FindCatchUp.h"

#include "catalogue/files/FindLocalCatchUp.h"
#include "catalogue/server/PgFindIndex.h"

namespace tarnwick {

std::unique_ptr<FindCatchUp> newFindCatchUp(const Aliases &aliases)
{
    if (aliases.catalogueServer().isEmpty())
        return std::make_unique<FindLocalCatchUp>(aliases);
    return std::make_unique<PgFindCatchUp>(aliases);
}

} // namespace tarnwick
