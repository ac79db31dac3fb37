/*
 * Checks a body chunk by chunk in one pass. The first raw bytes are gathered and matched against
 * the openings of an HTML page, while gzip data goes through zlib only to see whether it inflates.
 * The two checks share reason_, and once that is set every later call refuses. Gzip damage found
 * before the start was sniffed waits in damage_, so that an HTML page is named as such. finish()
 * must follow the last feed(), since a short body or a cut-off stream shows only there.
 */
#include "BodyCheck.h"

#include <QList>

#include <zlib.h>

#include <algorithm>

namespace tarnwick::fetch {

namespace {
constexpr qsizetype sniffBytes = 512;

// Member means a stream is still open, so a body that stops there is incomplete; it may stop in
// the other two.
enum class GzipState { Member, BetweenMembers, Padding };
} // namespace

struct BodyCheck::Zlib {
    z_stream z{};
    bool ready = false;
    GzipState state = GzipState::Member;
    char scratch[64 * 1024];
};

BodyCheck::BodyCheck(Expect expect) : expect_(expect)
{
    if (expect_.gzip) {
        z_ = std::make_unique<Zlib>();
        // Adding 16 makes zlib take the gzip wrapper only, so plain data fails at its header.
        z_->ready = inflateInit2(&z_->z, 16 + MAX_WBITS) == Z_OK;
    }
}

BodyCheck::~BodyCheck()
{
    if (z_ && z_->ready)
        inflateEnd(&z_->z);
}

bool isHtmlContentType(const QByteArray &contentType)
{
    // Parameters and case are dropped: "Text/HTML; charset=utf-8" becomes "text/html".
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "text/html" || type == "application/xhtml+xml";
}

bool BodyCheck::sniffHtml()
{
    sniffed_ = true;
    QByteArray start = head_;
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    // Trimming before the cut keeps leading blank lines from using up the 64 bytes compared.
    start = start.trimmed().left(64).toLower();
    if (start.startsWith("<!doctype html") || start.startsWith("<html") || start.startsWith("<head")) {
        reason_ = QStringLiteral("the server sent an HTML page, not a listing");
        return false;
    }
    return true;
}

bool BodyCheck::feed(const char *data, qsizetype size)
{
    if (!reason_.isEmpty())
        return false;
    if (expect_.listing && !sniffed_) {
        // Takes no more than is still wanted: after a chunk of 300 bytes, one of 400 adds 212.
        head_.append(data, std::min(size, sniffBytes - head_.size()));
        if (head_.size() >= sniffBytes && !sniffHtml())
            return false;
    }
    if (!damage_.isEmpty())
        return settleDamage();
    if (!z_ || inflate(data, size))
        return true;
    // An HTML page fails as gzip at once: see enough of it to name what it is.
    damage_ = reason_;
    reason_.clear();
    return settleDamage();
}

bool BodyCheck::settleDamage()
{
    // True here only asks for more bytes; the damage stays in damage_ and finish() reports it if
    // the body ends first.
    if (expect_.listing && !sniffed_ && head_.size() < sniffBytes)
        return true;
    if (!expect_.listing || sniffed_ || sniffHtml())
        reason_ = damage_;
    return false;
}

bool BodyCheck::inflate(const char *data, qsizetype size)
{
    if (!z_->ready) {
        reason_ = QStringLiteral("zlib could not start (out of memory)");
        return false;
    }
    z_stream &z = z_->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    while (z.avail_in > 0) {
        if (z_->state == GzipState::Padding) {
            // gzip itself accepts zeros after the last member, nothing else.
            if (*z.next_in != 0) {
                // consumed_ counts bytes already passed, so the message counts from 1: after a
                // member of 100 bytes and one zero, a stray byte is byte 102.
                reason_ = QStringLiteral("the gzip data is followed by other data at byte %1").arg(consumed_ + 1);
                return false;
            }
            ++z.next_in;
            --z.avail_in;
            ++consumed_;
            continue;
        }
        if (z_->state == GzipState::BetweenMembers) {
            if (*z.next_in == 0) {
                z_->state = GzipState::Padding;
                continue;
            }
            // Gzip members may follow one another; the reset keeps the unread input and expects a
            // new header.
            inflateReset(&z);
            z_->state = GzipState::Member;
        }
        const uInt before = z.avail_in;
        z.next_out = reinterpret_cast<Bytef *>(z_->scratch);
        z.avail_out = sizeof z_->scratch;
        const int result = ::inflate(&z, Z_NO_FLUSH);
        consumed_ += before - z.avail_in;
        // Input may remain after a member's end, so the loop goes round again. Z_BUF_ERROR only
        // means no progress was possible and is no damage.
        if (result == Z_STREAM_END) {
            z_->state = GzipState::BetweenMembers;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            reason_ = QStringLiteral("the gzip data is damaged at byte %1 (%2)")
                          .arg(consumed_ + 1)
                          .arg(QString::fromLatin1(z.msg ? z.msg : "not gzip data"));
            return false;
        }
    }
    return true;
}

bool BodyCheck::finish()
{
    if (!reason_.isEmpty())
        return false;
    if (expect_.listing && !sniffed_ && !sniffHtml())
        return false;
    if (!damage_.isEmpty()) {
        reason_ = damage_;
        return false;
    }
    if (z_ && z_->ready && z_->state == GzipState::Member && consumed_ > 0) {
        // zlib may still hold the end of the stream when the last output filled the scratch buffer.
        z_stream &z = z_->z;
        int result = Z_OK;
        // No input is left, so each round only drains output, until the stream ends or zlib
        // answers Z_BUF_ERROR.
        while (result == Z_OK) {
            z.next_out = reinterpret_cast<Bytef *>(z_->scratch);
            z.avail_out = sizeof z_->scratch;
            result = ::inflate(&z, Z_NO_FLUSH);
        }
        if (result == Z_STREAM_END)
            z_->state = GzipState::BetweenMembers;
    }
    if (z_ && z_->state == GzipState::Member) {
        reason_ = consumed_ == 0 ? QStringLiteral("the body is empty, not gzip data")
                                 : QStringLiteral("the gzip data ends early, after %1 bytes").arg(consumed_);
        return false;
    }
    return true;
}

} // namespace tarnwick::fetch
