/*
 * Opens the catalogue afresh on each call and returns a hint only when its file count is exactly
 * zero.
 */
#include "EmptyCatalogue.h"

#include "catalogue/CatalogueStore.h"

#include <QDir>

namespace tarnwick {

QString emptyCatalogueAnswer(const Aliases &aliases)
{
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases);
    // A count that fails becomes -1, so it is not mistaken for an empty catalogue.
    if (!catalogue->open(Table::Files) || catalogue->fileCount().value_or(-1) != 0)
        return {};
    return QStringLiteral("The catalogue is empty: there is nothing to find yet. To fill it, put a source's "
                          "index file in %1, choose the source on the menu and click Data Import.")
        .arg(QDir::toNativeSeparators(aliases.cica()));
}

} // namespace tarnwick
