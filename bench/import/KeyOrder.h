#pragma once

#include "Outcome.h"

#include <QByteArray>
#include <QString>

namespace tarnwick::bench {

// The sqlite3 tool's .import inserts the rows in the order it reads them.
// Fed in index order, a large category's rows arrive in no order of FILES'
// key, and each insert reads and writes a page the cache no longer holds;
// the same rows in key order append to the table's last page. The baseline
// at its best is therefore the .import of the rows in key order.

// Where the key-order copy of `csvPath` is kept: beside it.
QString keyOrderPath(const QString &csvPath);

// The key a CSV record of FILES' fields sorts by: its first four fields
// (source, path, date, name), unquoted, each followed by a NUL, so that
// comparing two of them byte by byte orders them as SQLite's BINARY
// collation orders the key column by column. Empty on a malformed record.
// `record` holds one record without its line end.
QByteArray recordKey(const QByteArray &record);

// Writes the records of `csvPath` (FILES' fields in order) to
// `sortedPath` sorted by recordKey(). Records of equal keys keep their order.
Done writeInKeyOrder(const QString &csvPath, const QString &sortedPath);

} // namespace tarnwick::bench
