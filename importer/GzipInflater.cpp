/*
 * Drives one zlib stream through a run of gzip members. The caller gives a piece with setInput(),
 * calls inflate() until that piece is used up, and calls finish() after the last one. State
 * carries across calls, so a member, its trailer or the padding may be split between pieces at any
 * byte. The first error text stored makes failed() true for good, and inflate() then returns 0
 * without touching the stream.
 */
#include "GzipInflater.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tarnwick {

// ready records whether inflateInit2 succeeded, so the destructor ends only a stream that was
// started.
struct GzipInflater::Stream {
    z_stream z{};
    bool ready = false;
};

namespace {
// What zlib's words for a failed check mean for a reader of the message.
QString damage(const char *message)
{
    const QString text = message ? QString::fromLatin1(message) : QStringLiteral("unreadable data");
    if (text == u"incorrect data check")
        return QStringLiteral("its CRC-32 check does not match the text");
    if (text == u"incorrect length check")
        return QStringLiteral("its length check does not match the text");
    return text;
}
} // namespace

GzipInflater::GzipInflater() : z_(std::make_unique<Stream>())
{
    // 16 + MAX_WBITS: gzip members only; a zlib or raw deflate stream is damage.
    z_->ready = inflateInit2(&z_->z, 16 + MAX_WBITS) == Z_OK;
    if (!z_->ready)
        error_ = QStringLiteral("cannot be inflated: zlib could not start (out of memory)");
}

GzipInflater::~GzipInflater()
{
    if (z_->ready)
        inflateEnd(&z_->z);
}

bool GzipInflater::hasMagic(QByteArrayView start)
{
    return start.size() >= 2 && quint8(start[0]) == 0x1f && quint8(start[1]) == 0x8b;
}

void GzipInflater::setInput(const char *data, qsizetype size)
{
    z_->z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z_->z.avail_in = uInt(size);
}

qsizetype GzipInflater::inputLeft() const
{
    return qsizetype(z_->z.avail_in);
}

qsizetype GzipInflater::fail(qsizetype written, const QString &text)
{
    error_ = text;
    return written;
}

qsizetype GzipInflater::inflate(char *out, qsizetype room)
{
    if (failed())
        return 0;
    z_stream &z = z_->z;
    // zlib counts output in a uInt, so a larger room is cut to that and the caller gets the rest
    // by calling again.
    room = std::min<qsizetype>(room, std::numeric_limits<uInt>::max());
    qsizetype written = 0;
    while (written < room) {
        if (state_ == State::Padding) {
            while (z.avail_in > 0 && *z.next_in == 0) {
                ++z.next_in;
                --z.avail_in;
                ++consumed_;
            }
            if (z.avail_in > 0)
                return fail(written, QStringLiteral("ends before byte %1, which is neither gzip data nor padding")
                                         .arg(consumed_ + 1));
            break;
        }
        if (state_ == State::BetweenMembers) {
            if (z.avail_in == 0)
                break;
            // Padding is never left again: a gzip member that follows zero bytes is an error, not
            // more text.
            if (*z.next_in == 0) {
                state_ = State::Padding;
                continue;
            }
            // Only the first magic byte is tested, as the second may come with the next piece;
            // zlib checks it. After 20 bytes taken, a wrong byte here is reported as byte 21.
            if (*z.next_in != 0x1f)
                return fail(written, QStringLiteral("ends before byte %1, which is neither gzip data nor padding")
                                         .arg(consumed_ + 1));
            inflateReset(&z);
            state_ = State::Member;
        }
        const uInt inBefore = z.avail_in;
        const uInt outRoom = uInt(room - written);
        z.next_out = reinterpret_cast<Bytef *>(out + written);
        z.avail_out = outRoom;
        // With no input left zlib may still hold text for a full output.
        const int result = ::inflate(&z, Z_NO_FLUSH);
        // Counted before the result is looked at, so an error's position and returned text include
        // what the failing call took and wrote.
        consumed_ += inBefore - z.avail_in;
        written += outRoom - z.avail_out;
        if (result == Z_STREAM_END) {
            state_ = State::BetweenMembers;
            continue;
        }
        if (result == Z_OK)
            continue;
        if (result == Z_BUF_ERROR) // nothing to do without more input
            break;
        return fail(written, QStringLiteral("is damaged: %1, found at byte %2")
                                 .arg(result == Z_MEM_ERROR ? QStringLiteral("out of memory") : damage(z.msg),
                                      QString::number(consumed_)));
    }
    // Guards against a caller looping forever on input that never shrinks. A room of 0 with input
    // waiting inside a member also fails here, so room must be at least 1.
    if (written == 0 && z.avail_in > 0 && state_ == State::Member)
        return fail(0, QStringLiteral("cannot be inflated at byte %1").arg(consumed_ + 1));
    return written;
}

bool GzipInflater::finish()
{
    if (failed())
        return false;
    // The state starts as Member, so wholly empty input counts as cut short after 0 bytes.
    if (state_ == State::Member) {
        error_ = QStringLiteral("ends part way, after %1 bytes: the file is cut short").arg(consumed_);
        return false;
    }
    return true;
}

} // namespace tarnwick
