#pragma once

#include "Outcome.h"

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick::bench {

// A catalogue like the delivered one: SOURCE.DB as delivered, the sample
// index's categories of "CICA/Windows", and `desktopFiles` files in
// "Desktop Utilities" with names, dates and descriptions of the kind an
// index lists; about one file in four is new.
Done buildSampleCatalogue(const Aliases &aliases, int desktopFiles);

} // namespace tarnwick::bench
