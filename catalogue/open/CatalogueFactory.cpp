#include "catalogue/CatalogueStore.h"

#include "catalogue/files/Catalogue.h"
#include "catalogue/server/PgCatalogue.h"

namespace tarnwick {

std::unique_ptr<CatalogueStore> openCatalogue(const Aliases &aliases)
{
    if (aliases.catalogueServer().isEmpty())
        return std::make_unique<Catalogue>(aliases);
    return std::make_unique<PgCatalogue>(aliases, aliases.catalogueServer());
}

} // namespace tarnwick
