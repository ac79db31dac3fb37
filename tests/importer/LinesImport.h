#pragma once

#include "shared/Configuration.h"
#include "catalogue/files/TableFilesWriter.h"
#include "importer/IndexImport.h"

#include <QBuffer>
#include <QStringList>

#include <memory>

namespace tarnwick::testing {

// An import of these lines as an index file that holds them, each ended by
// LF, read from memory.
struct LinesImport {
    // `target` is a CatalogueWriter, or a TableFilesCatalogue whose table files the
    // import writes through a writer of its own.
    template <class Target>
    LinesImport(Target &target, const QString &source, const QString &routine,
                const QStringList &lines,
                qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs,
                const QString &host = defaultArchiveHost())
        : bytes(lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8()),
          import(writerOver(target), source, routine, host, commitIntervalMs)
    {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        import.open(&buffer, QStringLiteral("the lines"));
    }

    // Called before `import` is made, so the writer it makes comes first.
    CatalogueWriter &writerOver(CatalogueWriter &writer) { return writer; }
    CatalogueWriter &writerOver(TableFilesCatalogue &catalogue)
    {
        ownWriter = std::make_unique<TableFilesWriter>(catalogue);
        return *ownWriter;
    }

    std::unique_ptr<TableFilesWriter> ownWriter; // made before the import, for a TableFilesCatalogue
    QByteArray bytes;
    QBuffer buffer;
    IndexImport import;
};

} // namespace tarnwick::testing
