#pragma once

#include "shared/Configuration.h"
#include "importer/IndexImport.h"

#include <QBuffer>
#include <QStringList>

namespace tarnwick::testing {

// An import of these lines as an index file that holds them, each ended by
// LF, read from memory.
struct LinesImport {
    // `target` is a Catalogue (the table files) or a CatalogueWriter.
    template <class Target>
    LinesImport(Target &target, const QString &source, const QString &routine,
                const QStringList &lines,
                qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs,
                const QString &host = defaultArchiveHost())
        : bytes(lines.isEmpty() ? QByteArray() : (lines.join(u'\n') + u'\n').toUtf8()),
          import(target, source, routine, host, commitIntervalMs)
    {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        import.open(&buffer, QStringLiteral("the lines"));
    }

    QByteArray bytes;
    QBuffer buffer;
    IndexImport import;
};

} // namespace tarnwick::testing
