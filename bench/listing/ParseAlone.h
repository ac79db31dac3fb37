#pragma once

#include "Outcome.h"

#include <QString>

namespace tarnwick::bench {

struct ParseTime {
    double seconds = 0;
    qint64 files = 0; // rows the routine handed to the writer
};

// The seconds to read a listing and turn its lines into rows by the routine,
// the rows handed to a writer that only counts them: the reading's and the
// parsing's share of an import, without the catalogue's.
Outcome<ParseTime> parseSeconds(const QString &indexPath, const QString &sourceName, const QString &routine);

} // namespace tarnwick::bench
