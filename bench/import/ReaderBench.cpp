#include "ReaderBench.h"

#include "importer/IndexFileReader.h"

#include <QElapsedTimer>
#include <QFile>

#include <zlib.h>

namespace tarnwick::bench {

// The seconds to read every line of an index through the reader alone.
Outcome<ReadTime> readSeconds(const QString &indexPath)
{
    IndexFileReader reader;
    if (!reader.open(indexPath))
        return failure(reader.lastError());
    QElapsedTimer timer;
    timer.start();
    QString line;
    ReadTime read;
    do {
        if (!reader.readLine(line))
            return failure(reader.lastError());
        ++read.lines;
    } while (!reader.atEnd());
    read.seconds = timer.nsecsElapsed() / 1e9;
    return read;
}

// A gzip copy of a file, as gzip(1) makes one by default (level 6).
Done gzipCopy(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read %1").arg(from));
    gzFile out = gzopen(QFile::encodeName(to).constData(), "wb6");
    if (!out)
        return failure(QStringLiteral("cannot write %1").arg(to));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (qint64 got; ok && (got = in.read(chunk.data(), chunk.size())) > 0;)
        ok = gzwrite(out, chunk.constData(), unsigned(got)) == int(got);
    ok = gzclose(out) == Z_OK && ok && in.atEnd();
    if (!ok)
        return failure(QStringLiteral("cannot compress %1 into %2").arg(from, to));
    return done();
}

} // namespace tarnwick::bench
