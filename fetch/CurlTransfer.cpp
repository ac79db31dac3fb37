/*
 * Drives one libcurl handle. The constructor sets what holds for every request; perform() sets
 * what differs, clears the last transfer's state and blocks until libcurl is done. Meanwhile
 * libcurl calls the three static callbacks, which find the object through the pointer given as
 * their data: headers fill response_, body bytes go to the caller's sink, and progress goes to the
 * control. Both the body and progress callbacks look at the cancel flag. The getters and reason()
 * then describe the latest perform().
 */
#include "CurlTransfer.h"

#include <QFile>

#include <mutex>

namespace tarnwick::fetch {

namespace {

QString seconds(long n)
{
    return n == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(n);
}
void initCurlOnce()
{
    // Global setup must come before the first handle and run once, even when several fetch threads
    // start together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The name must be given in lower case, as only the line's side is lowered. Only the first colon
// splits, so a value may hold others; a line without one gives an empty value.
QByteArray headerValue(const QByteArray &line, const char *name)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed().toLower() != name)
        return {};
    return line.mid(colon + 1).trimmed();
}
} // namespace

CurlTransfer::CurlTransfer(const FetchOptions &options, const FetchControl &control)
    : options_(options), control_(control)
{
    initCurlOnce();
    curl_ = curl_easy_init();
    if (!curl_)
        return;
    // libcurl copies string options, so this local and the temporary file names below may go once
    // they are set.
    const QByteArray agent = userAgent().toUtf8();
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
    // several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    // Redirects have a protocol list of their own; without it a server's redirect would be held to
    // libcurl's default list instead.
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, long(options_.maxRedirects));
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 asks that the certificate match the host name, besides the chain check above.
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.isEmpty())
        curl_easy_setopt(curl_, CURLOPT_CAINFO, QFile::encodeName(options_.caFile).constData());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, long(options_.connectTimeoutSeconds));
    // These two work together: less than one byte a second, for stallSeconds on end, ends the
    // transfer. There is no limit on the total time, so a slow large file can finish.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, long(options_.stallSeconds));
    curl_easy_setopt(curl_, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
    if (!options_.netrcFile.isEmpty())
        curl_easy_setopt(curl_, CURLOPT_NETRC_FILE, QFile::encodeName(options_.netrcFile).constData());
    // A status of 400 or more becomes CURLE_HTTP_RETURNED_ERROR, and the error page does not reach
    // the sink as if it were the file.
    curl_easy_setopt(curl_, CURLOPT_FAILONERROR, 1L);
    // Without this fileTime() has nothing to read; over FTP it makes libcurl ask for the file's
    // time.
    curl_easy_setopt(curl_, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default, and onProgress would not run without this.
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 256L * 1024);
}

CurlTransfer::~CurlTransfer()
{
    if (curl_)
        curl_easy_cleanup(curl_);
    // The handle refers to this list without copying it, so the list goes after the handle.
    curl_slist_free_all(headers_);
}

CURLcode CurlTransfer::perform(const Request &request, const Sink &sink)
{
    if (!curl_)
        return CURLE_FAILED_INIT;
    curl_slist_free_all(headers_);
    headers_ = nullptr;
    for (const QByteArray &h : request.headers)
        headers_ = curl_slist_append(headers_, h.constData());
    curl_easy_setopt(curl_, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    // HTTPGET also clears NOBODY, for a handle that probed before.
    if (request.noBody)
        curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    // Set on each request, as options stay on the handle: a 0 here clears an earlier resume.
    curl_easy_setopt(curl_, CURLOPT_RESUME_FROM_LARGE, curl_off_t(request.resumeFrom));
    response_ = {};
    bodyBytes_ = 0;
    resumeFrom_ = request.resumeFrom;
    // reason() prefers this buffer, so text left from an earlier failure must not show.
    errorBuffer_[0] = 0;
    // Only a pointer to the caller's sink is kept, valid while perform() runs.
    sink_ = &sink;
    const CURLcode code = curl_easy_perform(curl_);
    sink_ = nullptr;
    return code;
}

size_t CurlTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *t = static_cast<CurlTransfer *>(self);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    Response &r = t->response_;
    if (line.startsWith("HTTP/")) {
        // A new response (after a redirect or a 100 Continue) starts afresh.
        r = {};
        // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" has two parts and gives
        // an empty text.
        const QList<QByteArray> parts = line.split(' ');
        r.status = parts.value(1).toLong();
        const qsizetype text = parts.size() > 2 ? line.indexOf(' ', line.indexOf(' ') + 1) : -1;
        r.statusText = text < 0 ? QByteArray() : line.mid(text + 1);
        return size * count;
    }
    if (QByteArray v = headerValue(line, "etag"); !v.isEmpty())
        r.etag = v;
    else if (QByteArray v = headerValue(line, "content-type"); !v.isEmpty())
        r.contentType = v;
    else if (QByteArray v = headerValue(line, "content-range"); !v.isEmpty())
        r.contentRange = v;
    // Any other count would make libcurl abort the transfer.
    return size * count;
}

size_t CurlTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *t = static_cast<CurlTransfer *>(self);
    const size_t n = size * count;
    // Cancelling is looked at first, so the sink gets no bytes after it. Refused bytes are not
    // counted in bodyBytes_.
    if (t->cancelled() || !(*t->sink_)(data, n))
        return CURL_WRITEFUNC_ERROR;
    t->bodyBytes_ += qint64(n);
    return n;
}

int CurlTransfer::onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<CurlTransfer *>(self);
    // A result other than 0 aborts the transfer. libcurl also calls this while nothing arrives, so
    // a stalled fetch can still be cancelled.
    if (t->cancelled())
        return 1;
    if (t->control_.progress) {
        curl_off_t speed = 0;
        curl_easy_getinfo(t->curl_, CURLINFO_SPEED_DOWNLOAD_T, &speed);
        // libcurl counts this transfer only, so the part already held is added: resuming at 1000
        // with 200 of 500 received reports 1200 of 1500. An unknown total is reported as -1.
        t->control_.progress(t->resumeFrom_ + qint64(dlNow), dlTotal > 0 ? t->resumeFrom_ + qint64(dlTotal) : -1,
                             double(speed));
    }
    return 0;
}

bool CurlTransfer::cancelled() const
{
    // A control without a cancel flag can never be cancelled.
    return control_.cancel && control_.cancel->load();
}

long CurlTransfer::responseCode() const
{
    long code = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

QDateTime CurlTransfer::fileTime() const
{
    curl_off_t t = -1;
    if (curl_easy_getinfo(curl_, CURLINFO_FILETIME_T, &t) != CURLE_OK || t < 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(qint64(t), Qt::UTC);
}

qint64 CurlTransfer::announcedLength() const
{
    curl_off_t n = -1;
    if (curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n) != CURLE_OK)
        return -1;
    return n >= 0 ? qint64(n) : -1;
}

QString CurlTransfer::reason(CURLcode code) const
{
    // The buffer holds the particular failure; libcurl's general text for the code stands in when
    // it is empty.
    const QString detail = QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code)).trimmed();
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR: {
        const long status = responseCode();
        const QString text = QString::fromLatin1(response_.statusText);
        return QStringLiteral("the server answered %1%2").arg(status).arg(text.isEmpty() ? QString() : u' ' + text);
    }
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("it redirected more than %1 times (a redirect loop?)").arg(options_.maxRedirects);
    case CURLE_OPERATION_TIMEDOUT: {
        double connected = 0;
        curl_easy_getinfo(curl_, CURLINFO_CONNECT_TIME, &connected);
        if (connected <= 0)
            return QStringLiteral("no connection within %1").arg(seconds(options_.connectTimeoutSeconds));
        return QStringLiteral("the server sent nothing for %1").arg(seconds(options_.stallSeconds));
    }
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("the transfer ended early (%1)").arg(detail);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("the server's certificate was not accepted (%1)").arg(detail);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("only http, https and ftp addresses can be fetched (%1)").arg(detail);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("the FTP server refused the login (FTP passwords are read from ~/.netrc)");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("the server has no file there (%1)").arg(detail);
    default:
        return detail;
    }
}

} // namespace tarnwick::fetch
