#include "ReaderBench.h"

#include "importer/IndexFileReader.h"

#include <QElapsedTimer>
#include <QFile>

#include <zlib.h>

namespace tarnwick::bench {

// The seconds to read every line of an index through the reader alone.
std::optional<double> readSeconds(const QString &indexPath, qint64 *lines, QString *error)
{
    IndexFileReader reader;
    if (!reader.open(indexPath)) {
        *error = reader.errorText();
        return std::nullopt;
    }
    QElapsedTimer timer;
    timer.start();
    QString line;
    *lines = 0;
    do {
        if (!reader.readLine(line)) {
            *error = reader.errorText();
            return std::nullopt;
        }
        ++*lines;
    } while (!reader.atEnd());
    return timer.nsecsElapsed() / 1e9;
}

// A gzip copy of a file, as gzip(1) makes one by default (level 6).
bool gzipCopy(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(from);
        return false;
    }
    gzFile out = gzopen(QFile::encodeName(to).constData(), "wb6");
    if (!out) {
        *error = QStringLiteral("cannot write %1").arg(to);
        return false;
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (qint64 got; ok && (got = in.read(chunk.data(), chunk.size())) > 0;)
        ok = gzwrite(out, chunk.constData(), unsigned(got)) == int(got);
    ok = gzclose(out) == Z_OK && ok && in.atEnd();
    if (!ok)
        *error = QStringLiteral("cannot compress %1 into %2").arg(from, to);
    return ok;
}

} // namespace tarnwick::bench
