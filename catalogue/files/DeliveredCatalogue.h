#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/Outcome.h"

namespace tarnwick {

// The two halves of deliverCatalogue() (see catalogue/Delivery.h): the
// delivered sample index files in :cica:, for either store, and the table
// files with them.
Outcome deliverSampleIndexes(const Aliases &aliases);
Outcome deliverTableFiles(const Aliases &aliases);

} // namespace tarnwick
