#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/Sqlite.h"
#include "tests/support/TestFiles.h"

#include <QMap>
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
        return QStringLiteral("<cannot open: %1>").arg(db.lastError());
    Statement check = db.prepare("PRAGMA integrity_check");
    QStringList lines;
    while (check.step() == SQLITE_ROW)
        lines << check.text(0);
    return lines.isEmpty() ? QStringLiteral("<no answer: %1>").arg(db.lastError()) : lines.join(QLatin1Char('\n'));
}

// One source's rows in CTGRY.DB and FILES.DB.
struct SourceRows {
    int categories = 0;
    int files = 0;
    int fresh = 0; // files with "Seen In Last Upload" 0
    friend bool operator==(const SourceRows &, const SourceRows &) = default;
};

// Each source's rows, read through a catalogue with CTGRY.DB and FILES.DB open.
inline QMap<QString, SourceRows> rowsBySource(TableFilesCatalogue &cat)
{
    QMap<QString, SourceRows> rows;
    Statement c = cat.database().prepare("SELECT \"Source Name\" FROM ctgry.CTGRY");
    while (c.step() == SQLITE_ROW)
        ++rows[c.text(0)].categories;
    Statement f = cat.database().prepare("SELECT \"Source Name\", \"Seen In Last Upload\" FROM files.FILES");
    while (f.step() == SQLITE_ROW) {
        SourceRows &n = rows[f.text(0)];
        ++n.files;
        if (!f.isNull(1) && f.integer(1) == 0)
            ++n.fresh;
    }
    return rows;
}

} // namespace tarnwick::testing
