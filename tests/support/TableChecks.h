#pragma once

#include "catalogue/Sqlite.h"
#include "tests/support/TestFiles.h"

#include <QString>
#include <QStringList>

namespace tarnwick::testing {

// Byte 18 of an SQLite file's header: 1 for the rollback journal, 2 for WAL.
inline int journalVersion(const QString &path)
{
    const QByteArray header = readAll(path).left(100);
    return header.size() == 100 ? header[18] : -1;
}

// What SQLite's own check says of a table file; "ok" when it is whole.
inline QString integrity(const QString &path)
{
    Database db;
    if (!db.open(path, SQLITE_OPEN_READONLY))
        return QStringLiteral("<cannot open: %1>").arg(db.errorText());
    Statement check = db.prepare("PRAGMA integrity_check");
    QStringList lines;
    while (check.step() == SQLITE_ROW)
        lines << check.text(0);
    return lines.isEmpty() ? QStringLiteral("<no answer: %1>").arg(db.errorText()) : lines.join(QLatin1Char('\n'));
}

} // namespace tarnwick::testing
