/*
 * Writes test bytes into a file of a temporary folder, and reads an input line by line into a
 * list.
 */
#pragma once

#include "importer/IndexFileReader.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace tarnwick::testing {

inline QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes,
                         const QString &name = QStringLiteral("index.txt"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Reads the way the import does: read, then test for the end.
inline QStringList readAll(IndexFileReader &reader, bool *ok)
{
    QStringList lines;
    QString line;
    *ok = true;
    do {
        if (!reader.readLine(line)) {
            *ok = false;
            // The lines read before the failure are still returned, so a test can check how far
            // the reader came.
            break;
        }
        lines << line;
    } while (!reader.atEnd());
    return lines;
}

} // namespace tarnwick::testing
