#pragma once

#include "Outcome.h"

#include <QDateTime>
#include <QString>

namespace tarnwick::bench {

// The listing formats of today's archives, as a source's "Import Routine #"
// names them.
inline const QStringList listingFormats{QStringLiteral("ls-lR"), QStringLiteral("aminet"),
                                        QStringLiteral("master-index"), QStringLiteral("cpan"),
                                        QStringLiteral("files.bbs")};

// The listing's own time: its file's modification time, which dates the
// ls-lR lines that give a time instead of a year.
inline const QDateTime listingTime(QDate(2026, 8, 9), QTime(12, 0));

// Writes a listing of `files` files in `format`'s shape, spread over `dirs`
// directories (one for files.bbs), and beside it the rows an import makes
// of it, as CSV in FILES.DB's field order, for the sqlite3 tool's .import.
// Returns the listing's lines. The same arguments always give the same files.
Outcome<qint64> writeListing(const QString &format, const QString &listingPath, const QString &csvPath,
                             const QString &sourceName, qint64 files, int dirs);

} // namespace tarnwick::bench
