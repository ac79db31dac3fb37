/*
 * Replaces a listing once its body has passed the checks, and skips the download when the server
 * reports no change. run locks the target, decides whether the old file allows a conditional
 * fetch, and for FTP compares time and size up front. download sends the HTTP conditions, passes
 * each block through the body check into a temporary file, then tests cancel, curl's code, status,
 * length and the end of the body in that order before it commits.
 */
#include "ListingFetch.h"

#include "BodyCheck.h"
#include "CurlTransfer.h"
#include "FetchCommon.h"
#include "TargetLock.h"
#include "WriteBehind.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace tarnwick::fetch {

using namespace detail;

namespace {
// serverTime is passed apart from the validators because it may be the old file's own time, which
// is not kept as a Last-Modified from the server.
FetchResult unchanged(const Validators &validators, const QDateTime &serverTime)
{
    FetchResult r;
    r.outcome = FetchOutcome::Unchanged;
    r.validators = validators;
    r.serverTime = serverTime;
    return r;
}
} // namespace

ListingFetch::ListingFetch(FetchOptions options, FetchControl control)
    : options_(std::move(options)), control_(std::move(control))
{
}

FetchResult ListingFetch::fetch(const QString &url, const QString &target, const Validators &previous)
{
    FetchResult r = run(url, target, previous);
    error_ = r.error;
    return r;
}

FetchResult ListingFetch::run(const QString &url, const QString &target, const Validators &previous)
{
    const FetchAddress address(url);
    if (!address.isValid())
        return failure(address.lastError());
    TargetLock lock(target);
    if (const auto refused = lockTarget(lock, address, target))
        return *refused;
    CurlTransfer transfer(options_, control_);
    // Without the old file there is nothing to be unchanged from.
    const bool conditional = QFileInfo::exists(target) && !previous.isEmpty();
    if (conditional && address.isFtp() && previous.lastModified.isValid() && previous.size >= 0) {
        // FTP has no conditional RETR: MDTM and SIZE first, then RETR only if they moved.
        const CURLcode code = transfer.perform({address.encoded(), {}, true, 0}, [](const char *, size_t) {
            return true;
        });
        if (transfer.cancelled())
            return cancelled(address);
        if (code != CURLE_OK)
            return failure(address, transfer.reason(code));
        const QDateTime time = transfer.fileTime();
        // Either value differing leads to the download: 5000 bytes before and 5200 now, or the
        // same size with another time. A size the server does not give is negative and cannot
        // equal previous.size, which is at least 0 here.
        if (time.isValid() && time == previous.lastModified && transfer.announcedLength() == previous.size)
            return unchanged(previous, time);
    }
    return download(transfer, address, target, previous, conditional);
}

FetchResult ListingFetch::download(CurlTransfer &transfer, const FetchAddress &address, const QString &target,
                                   const Validators &previous, bool conditional)
{
    CurlTransfer::Request request{address.encoded(), {}, false, 0};
    if (conditional && !address.isFtp()) {
        // Both conditions go out when both values are known; by HTTP's rules a server that handles
        // If-None-Match then ignores the date.
        if (!previous.etag.isEmpty())
            request.headers << "If-None-Match: " + previous.etag.toLatin1();
        if (previous.lastModified.isValid())
            request.headers << "If-Modified-Since: " + httpDate(previous.lastModified);
    }
    QSaveFile out(target);
    // With the fallback on, Qt would write straight into the target where no temporary file can be
    // made, and a broken transfer would cost the old listing. Off, open fails instead.
    out.setDirectWriteFallback(false);
    // Unbuffered: every byte written is in the kernel, for the write-behind.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(address, QStringLiteral("cannot write beside %1 (%2)")
                                    .arg(QDir::toNativeSeparators(target), out.errorString()));
    BodyCheck check({true, target.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)});
    // Declared after out and so destroyed before it: on an early return the thread has ended
    // before the descriptor closes.
    WriteBehind behind(out.handle());
    qint64 written = 0;
    QString refused;
    bool typeSeen = false;
    const CurlTransfer::Sink sink = [&](const char *data, size_t size) {
        // The headers are in by the first block, so the type is judged before a byte is written.
        // An answer without a body, such as a 304, does not get here.
        if (!typeSeen) {
            typeSeen = true;
            if (isHtmlContentType(transfer.response().contentType)) {
                refused = QStringLiteral("the server sent an HTML page (%1), not a listing")
                              .arg(QString::fromLatin1(transfer.response().contentType));
                return false;
            }
        }
        if (!check.feed(data, qsizetype(size))) {
            refused = check.reason();
            return false;
        }
        if (out.write(data, qint64(size)) != qint64(size)) {
            refused = QStringLiteral("cannot write beside %1 (%2)").arg(QDir::toNativeSeparators(target),
                                                                         out.errorString());
            return false;
        }
        // The running total is reported, not the size of the block: two blocks of 16384 bytes give
        // 16384 and then 32768.
        written += qint64(size);
        behind.written(written);
        return true;
    };
    const CURLcode code = transfer.perform(request, sink);
    // From here every return before the commit drops the temporary file.
    if (transfer.cancelled())
        return cancelled(address);
    // When the sink returns false, curl knows only that writing failed, so the reason noted in
    // refused goes first.
    if (code != CURLE_OK)
        return failure(address, refused.isEmpty() ? transfer.reason(code) : refused);
    const long status = transfer.responseCode();
    if (!address.isFtp() && status == 304) {
        // Handled before the test for an empty body, which a 304 would fail. What the answer
        // leaves out keeps its previous value, and the size stays because the file does.
        Validators kept = previous;
        if (!transfer.response().etag.isEmpty())
            kept.etag = QString::fromLatin1(transfer.response().etag);
        QDateTime time = transfer.fileTime();
        if (!time.isValid())
            time = previous.lastModified;
        // Without a Last-Modified the listing's own time is that of the
        // fetch that wrote it, so "unchanged since" always has a time.
        if (!time.isValid())
            time = QFileInfo(target).lastModified().toUTC();
        return unchanged(kept, time);
    }
    if (!address.isFtp() && (status < 200 || status > 299))
        return failure(address, QStringLiteral("the server answered %1 %2")
                                    .arg(status)
                                    .arg(QString::fromLatin1(transfer.response().statusText)));
    const qint64 bytes = transfer.bodyBytes();
    const qint64 announced = transfer.announcedLength();
    if (announced >= 0 && bytes != announced)
        return failure(address, QStringLiteral("%1 bytes arrived where the server announced %2").arg(bytes).arg(announced));
    if (bytes == 0)
        return failure(address, QStringLiteral("the listing is empty"));
    if (!check.finish())
        return failure(address, check.reason());
    // Set after the last write, which would move it on again. Without a server time the file keeps
    // the time of this fetch, which a later 304 can fall back on.
    const QDateTime time = transfer.fileTime();
    // The ls-lR dates read "HH:MM" against the listing's own time, so it must be the server's.
    if (time.isValid() && (!out.flush() || !out.setFileTime(time, QFileDevice::FileModificationTime)))
        return failure(address, QStringLiteral("cannot set the time of %1 (%2)")
                                    .arg(QDir::toNativeSeparators(target), out.errorString()));
    // The thread works on the descriptor that commit closes, so it must have ended first.
    behind.stop();
    if (!out.commit())
        return failure(address, QStringLiteral("cannot replace %1 (%2)").arg(QDir::toNativeSeparators(target),
                                                                              out.errorString()));
    FetchResult r;
    r.outcome = FetchOutcome::Fetched;
    r.validators.etag = QString::fromLatin1(transfer.response().etag);
    r.validators.lastModified = time;
    r.validators.size = bytes;
    r.serverTime = time;
    r.bytes = bytes;
    return r;
}

} // namespace tarnwick::fetch
