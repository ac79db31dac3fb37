#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <zlib.h>

#include <stdexcept>

namespace tarnwick::testing {

// Gzip members made with zlib's deflate, for the reader's tests.
struct GzipMember {
    QByteArray bytes;
    // After each piece, the length of the member so far: the inflater can
    // give out every byte of the pieces before such a point from the bytes
    // before it, and nothing of the pieces after.
    QList<qsizetype> flushedAt;
};

// One member holding the pieces one after another, flushed after each
// unless `flush` is false.
inline GzipMember gzipPieces(const QByteArrayList &pieces, int level = Z_DEFAULT_COMPRESSION,
                             bool flush = true)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    GzipMember member;
    QByteArray out(64 * 1024, Qt::Uninitialized);
    auto run = [&](const QByteArray &in, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int result = deflate(&z, flush);
            if (result == Z_STREAM_ERROR)
                throw std::runtime_error("deflate");
            member.bytes.append(out.constData(), out.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0 || z.avail_in > 0);
    };
    for (const QByteArray &piece : pieces) {
        run(piece, flush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        member.flushedAt << member.bytes.size();
    }
    run(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    return member;
}

inline QByteArray gzipped(const QByteArray &text, int level = Z_DEFAULT_COMPRESSION)
{
    return gzipPieces({text}, level, false).bytes;
}

} // namespace tarnwick::testing
