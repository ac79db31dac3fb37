#pragma once

#include "LineRoutine.h"

#include <memory>

namespace tarnwick {

// The routine for a source's "Import Routine #": "1" to "6" as written,
// a format's name ("ls-lR", "aminet", ...) in any letter case; null for
// any other value.
std::unique_ptr<LineRoutine> makeLineRoutine(const QString &routine, CatalogueWriter &writer,
                                             const ListingContext &context);
bool isKnownLineRoutine(const QString &routine);

} // namespace tarnwick
