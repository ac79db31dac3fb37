#pragma once

#include "Outcome.h"

#include <QString>

namespace tarnwick::bench {

// Writes a routine 1 index of `fileLines` file lines in `categories` heading
// groups, and beside it the rows an import makes of it, as CSV in FILES.DB's
// field order, for the sqlite3 tool's .import. Names, dates and descriptions
// vary; the same arguments always give the same files. Another `seed` gives
// other paths, names and dates; `appendCsv` adds the rows to the CSV, for one
// CSV of several sources' indexes. A group holds at most maxGroupFiles file lines.
constexpr qint64 maxGroupFiles = 36LL * 36 * 36 * 36 * 36;
Done writeIndex(const QString &indexPath, const QString &csvPath, const QString &sourceName, qint64 fileLines,
                int categories, quint32 seed = 19951218, bool appendCsv = false);

} // namespace tarnwick::bench
