#pragma once

#include "catalogue/CatalogueStore.h"

#include <QString>

#include <optional>

namespace tarnwick {

// Readies the browser for a file that Find in Catalogue found, as View
// Resources readies it: the "View" section of `settingsFile` names the
// file's source, looked up in `catalogue` (the table files or the server,
// whichever the configuration names). The source's description, which
// titles the browser; nullopt when the source is not in SOURCE, SOURCE
// cannot be read, or the settings cannot be written.
std::optional<QString> viewSourceOf(CatalogueStore &catalogue, const QString &settingsFile,
                                    const QString &sourceName);

} // namespace tarnwick
