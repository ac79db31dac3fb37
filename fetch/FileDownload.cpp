/*
 * Downloads one file by appending to the target's .part and renaming that over the target once it
 * is complete. run takes the lock and makes one attempt, then a second if the .part turns out not
 * to fit the server's file. attempt resumes from the size of the .part, and its sink checks the
 * server's answer before the first block is appended. The restart flag carries the decision
 * between the attempts, which share one lock and one transfer.
 */
#include "FileDownload.h"

#include "CurlTransfer.h"
#include "FetchCommon.h"
#include "TargetLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace tarnwick::fetch {

using namespace detail;

namespace {
// "bytes 100-199/500": the first byte's offset, or -1.
qint64 rangeStart(const QByteArray &contentRange)
{
    static const QRegularExpression re(QStringLiteral("^bytes\\s+(\\d+)-\\d+/(\\d+|\\*)$"));
    const auto m = re.match(QString::fromLatin1(contentRange.trimmed()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
} // namespace

FileDownload::FileDownload(FetchOptions options, FetchControl control)
    : options_(std::move(options)), control_(std::move(control))
{
}

QString FileDownload::partPath(const QString &target)
{
    return target + QStringLiteral(".part");
}

FetchResult FileDownload::download(const QString &url, const QString &target)
{
    FetchResult r = run(url, target);
    error_ = r.error;
    return r;
}

FetchResult FileDownload::run(const QString &url, const QString &target)
{
    const FetchAddress address(url);
    if (!address.isValid())
        return failure(address.lastError());
    // Held until run returns, so that no other holder of this lock can write the same .part
    // between the two attempts.
    TargetLock lock(target);
    if (const auto refused = lockTarget(lock, address, target))
        return *refused;
    CurlTransfer transfer(options_, control_);
    bool restart = false;
    FetchResult r = attempt(transfer, address, target, &restart);
    if (restart) // the .part does not fit the file on the server
        r = attempt(transfer, address, target, &restart);
    return r;
}

FetchResult FileDownload::attempt(CurlTransfer &transfer, const FetchAddress &address, const QString &target,
                                  bool *restart)
{
    // The flag goes both ways: true on entry means discard the .part, true on return asks run for
    // a second attempt.
    const bool retry = *restart;
    *restart = false;
    const QString part = partPath(target);
    QFile out(part);
    if (retry)
        out.remove();
    // ReadWrite keeps the bytes already there, where WriteOnly alone would empty the file.
    if (!out.open(QIODevice::ReadWrite))
        return failure(address, QStringLiteral("cannot write %1 (%2)").arg(QDir::toNativeSeparators(part), out.errorString()));
    const qint64 offset = out.size();
    out.seek(offset);
    // A broken-off transfer stamps its .part with the server's time of the
    // file, so that resuming continues only that same file.
    const QDateTime partTime = offset > 0 ? QFileInfo(part).lastModified().toUTC() : QDateTime();
    CurlTransfer::Request request{address.encoded(), {}, false, offset};
    if (offset > 0 && !address.isFtp())
        request.headers << "If-Range: " + httpDate(partTime);
    bool checked = false;
    bool otherFile = false;
    QString refused;
    const CurlTransfer::Sink sink = [&](const char *data, size_t size) {
        // Judged once, before anything is appended, so that a wrong answer leaves the bytes of the
        // .part as they were.
        if (!checked && offset > 0) {
            checked = true;
            const QDateTime time = transfer.fileTime();
            // The If-Range header is sent for HTTP only, so for FTP the times are compared here: a
            // .part stamped 12:00 against a server time of 12:05 is another file.
            if (address.isFtp() && time.isValid() && time != partTime) {
                otherFile = true;
                return false;
            }
            if (!address.isFtp() && rangeStart(transfer.response().contentRange) != offset) {
                refused = QStringLiteral("the server resumed at another place (%1)")
                              .arg(QString::fromLatin1(transfer.response().contentRange));
                return false;
            }
        }
        if (out.write(data, qint64(size)) != qint64(size)) {
            refused = QStringLiteral("cannot write %1 (%2)").arg(QDir::toNativeSeparators(part), out.errorString());
            return false;
        }
        return true;
    };
    const CURLcode code = transfer.perform(request, sink);
    // Flushed first, since buffered bytes written later would move the modification time on again.
    // The stamp comes before the cancel check, so that a cancelled transfer can be resumed too.
    out.flush();
    if (code != CURLE_OK && transfer.fileTime().isValid())
        out.setFileTime(transfer.fileTime(), QFileDevice::FileModificationTime);
    if (transfer.cancelled())
        return cancelled(address);
    // A 200 to a range request (curl's RANGE_ERROR) means the file changed or the server cannot resume.
    const bool startAgain = otherFile || code == CURLE_RANGE_ERROR || code == CURLE_BAD_DOWNLOAD_RESUME ||
                            (code == CURLE_HTTP_RETURNED_ERROR && transfer.responseCode() == 416) ||
                            (code == CURLE_OK && !address.isFtp() && transfer.responseCode() != 206);
    // Only an attempt that resumed can ask for another, so there are two at most. If the .part
    // holds 500 bytes and the server's file now has 400, a 416 leads here and the second attempt
    // starts from 0.
    if (startAgain && offset > 0 && !retry) {
        *restart = true;
        return failure(address, transfer.reason(code));
    }
    if (code != CURLE_OK)
        return failure(address, refused.isEmpty() ? transfer.reason(code) : refused);
    const qint64 received = transfer.bodyBytes();
    const qint64 announced = transfer.announcedLength();
    // A negative length means that none was announced. A mismatch removes the .part, so the next
    // try begins from nothing instead of building on it.
    if (announced >= 0 && received != announced) {
        out.remove();
        return failure(address, QStringLiteral("%1 bytes arrived where the server announced %2")
                                    .arg(received)
                                    .arg(announced));
    }
    const QDateTime time = transfer.fileTime();
    if (time.isValid())
        out.setFileTime(time, QFileDevice::FileModificationTime);
    // The whole file, not this transfer's share: 600 bytes resumed and 400 received give 1000,
    // with resumedFrom at 600.
    const qint64 bytes = out.size();
    // Synced before the rename, so that a crash never leaves an empty file
    // where the older copy was.
    if (::fdatasync(out.handle()) != 0)
        return failure(address, QStringLiteral("cannot write %1 (%2)").arg(QDir::toNativeSeparators(part),
                                                                           QString::fromLocal8Bit(std::strerror(errno))));
    out.close();
    // rename(2) replaces an older copy in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        return failure(address, QStringLiteral("cannot rename %1 to %2").arg(QDir::toNativeSeparators(part),
                                                                            QDir::toNativeSeparators(target)));
    FetchResult r;
    r.outcome = FetchOutcome::Fetched;
    r.serverTime = time;
    r.bytes = bytes;
    r.resumedFrom = offset;
    r.validators.etag = QString::fromLatin1(transfer.response().etag);
    r.validators.lastModified = time;
    r.validators.size = bytes;
    return r;
}

} // namespace tarnwick::fetch
