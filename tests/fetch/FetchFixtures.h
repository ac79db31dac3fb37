#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <zlib.h>

namespace tarnwick::fetch::testing {

// The test servers are reached directly whatever proxy the machine sets.
inline void reachLocalServersDirectly()
{
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
}

// A small ls-lR listing; `mark` makes one listing differ from another.
inline QByteArray listing(const QByteArray &mark = "1")
{
    return "/pub/games:\ntotal 4\n-rw-r--r--   1 ftp ftp 1200 Sep 25 04:44 chess" + mark +
           ".zip\n-rw-r--r--   1 ftp ftp 3400 Mar  1  2024 go.tar.gz\n";
}

// `text` as one gzip member.
inline QByteArray gzipped(const QByteArray &text)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(text.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Writes a file with the given modification time (UTC).
inline bool putFile(const QString &path, const QByteArray &bytes, const QDateTime &time = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    return f.flush() && (!time.isValid() || f.setFileTime(time, QFileDevice::FileModificationTime));
}

inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Everything in the folder besides `keep`: temporary files that should be gone.
inline QStringList leftovers(const QString &folder, const QStringList &keep)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &k : keep)
        names.removeAll(k);
    return names;
}

} // namespace tarnwick::fetch::testing
