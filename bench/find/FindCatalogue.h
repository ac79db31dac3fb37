#pragma once

#include "Outcome.h"

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick::bench {

// The Find benchmarks' catalogue, in `aliases`: `sources` sources of
// `filesPerSource` files each, imported through the import's own classes in
// two rounds (FindCorpus::runRounds), the index caught up after each, as
// the indexer does after imports. `folder` holds each listing while it is
// imported. Fails, with the error, when a step failed.
Done buildFindCatalogue(const Aliases &aliases, const QString &folder, int sources, qint64 filesPerSource);

} // namespace tarnwick::bench
