/*
 * Looks a source up by name and writes its name and description to the "View" section. The section
 * is written only after the lookup succeeds, so an unknown source leaves the settings as they
 * were.
 */
#include "FindResultSource.h"

#include "shared/Settings.h"

namespace tarnwick {

std::optional<QString> viewSourceOf(CatalogueStore &catalogue, const QString &settingsFile,
                                    const QString &sourceName)
{
    if (!catalogue.isOpen(Table::Source) && !catalogue.open(Table::Source))
        return std::nullopt;
    const Lookup<SourceRecord> source = catalogue.sourceByName(sourceName);
    if (!source)
        return std::nullopt;
    if (!writeViewINI(settingsFile, QStringLiteral("View"), sourceName, source->sourceDescription))
        return std::nullopt;
    return source->sourceDescription;
}

} // namespace tarnwick
