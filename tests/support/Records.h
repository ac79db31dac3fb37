#pragma once

#include "catalogue/CatalogueWriter.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick::testing {

// A FILES.DB record as an import reads it from an index line: no "Seen".
inline FileRecord fileRecord(const QString &source, const QString &path, QDate date, const QString &name,
                             const QString &description = {})
{
    return FileRecord{source, path, date, name, std::nullopt, description};
}

// A record from "source|path|date|name|description", as the tests write
// their rows; a blank date is an empty field, the description may be left off.
inline FileRecord fileOf(const QString &line)
{
    const QStringList f = line.split(QLatin1Char('|'));
    FileRecord r;
    r.sourceName = f.value(0);
    r.pathName = f.value(1);
    r.date = f.value(2).isEmpty() ? QDate() : QDate::fromString(f.value(2), Qt::ISODate);
    r.fileName = f.value(3);
    r.description = f.value(4);
    return r;
}

// Adds the record as new, then, for one seen before, meets it a second
// time; false when the table does not answer as an import expects.
inline bool addFile(FileTable &files, const FileRecord &record, bool isNew = true)
{
    return files.markOrAdd(record) == FileTable::Mark::Added
        && (isNew || files.markOrAdd(record) == FileTable::Mark::Marked);
}

// The same through an import's writer, on either store: the second meeting
// marks it seen by the end of the step.
inline bool addFile(CatalogueWriter &writer, const FileRecord &record, bool isNew = true)
{
    return writer.addFile(record) && (isNew || writer.addFile(record));
}

// A SOURCE.DB record with the fields the menu and the import read.
inline SourceRecord sourceRecord(const QString &name, const QString &description,
                                 const QString &importName = {}, const QString &routine = QStringLiteral("1"),
                                 int interleave = 100)
{
    SourceRecord r;
    r.sourceName = name;
    r.sourceDescription = description;
    r.importName = importName;
    r.importRoutine = routine;
    r.importInterleave = interleave;
    return r;
}

} // namespace tarnwick::testing
