#pragma once

#include "catalogue/CatalogueWriter.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Records.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tarnwick::testing {

// A FILES.DB record as an import reads it from an index line: no "Seen".
inline FileRecord fileRecord(const QString &source, const QString &path, QDate date, const QString &name,
                             const QString &description = {})
{
    return FileRecord{source, path, date, name, std::nullopt, description};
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
