#pragma once

#include "catalogue/Aliases.h"

namespace tarnwick::bench {

// Times the searches of the Find in Catalogue benchmarks as the window makes
// them, on whichever catalogue `aliases` names, and prints a table: for a
// rare word, a common word, a phrase, a prefix, a broad prefix, a part of a
// name and the commonest word, each with and without only new files, the
// first page of 200 hits with their rows and the count of matches (medians
// of five), then each with best matches first. False when a search failed.
bool printSearchTimings(const Aliases &aliases);

} // namespace tarnwick::bench
