#include "catalogue/CatalogueStore.h"
#include "catalogue/Delivery.h"

#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/DeliveredCatalogue.h"
#include "catalogue/server/PgCatalogue.h"

namespace tarnwick {

std::unique_ptr<CatalogueStore> openCatalogue(const Aliases &aliases)
{
    if (aliases.catalogueServer().isEmpty())
        return std::make_unique<TableFilesCatalogue>(aliases);
    // The report's answer stays a table file in :priv:, filled from the server.
    return std::make_unique<PgCatalogue>(aliases, aliases.catalogueServer(),
                                         [](const Aliases &local, ReportRows &rows) {
                                             return std::make_unique<AnswerTable>(local, rows);
                                         });
}

Outcome deliverCatalogue(const Aliases &aliases)
{
    // A server's tables are made by the first connection to it; the sample
    // index files come to :cica: as for the table files.
    return aliases.catalogueServer().isEmpty() ? deliverTableFiles(aliases) : deliverSampleIndexes(aliases);
}

} // namespace tarnwick
