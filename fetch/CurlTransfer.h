#pragma once

#include "FetchTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <curl/curl.h>

#include <functional>

namespace tarnwick::fetch {

// One libcurl easy handle with the options every fetch shares: TLS verified,
// redirects followed to a limit, connect and stall timeouts, http, https and
// ftp only, the user agent, ~/.netrc for FTP logins, the proxy from the
// environment (libcurl's default). Several performs on one object reuse
// the connection.
class CurlTransfer {
public:
    // The last response's headers (of the final one, after redirects).
    struct Response {
        long status = 0;
        QByteArray statusText;
        QByteArray etag;
        QByteArray contentType;
        QByteArray contentRange;
    };
    // Takes the body's bytes; returns false to stop the transfer (and sets the reason).
    using Sink = std::function<bool(const char *data, size_t size)>;

    CurlTransfer(const FetchOptions &options, const FetchControl &control);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    struct Request {
        QByteArray url;
        QList<QByteArray> headers;
        bool noBody = false;
        qint64 resumeFrom = 0;
    };
    CURLcode perform(const Request &request, const Sink &sink);

    const Response &response() const { return response_; }
    // The status libcurl saw (HTTP status, or the FTP reply code).
    long responseCode() const;
    // Last-Modified, or the FTP MDTM time; invalid when the server gave none.
    QDateTime fileTime() const;
    // The size the server announced: Content-Length, or the FTP SIZE; -1 if none.
    qint64 announcedLength() const;
    qint64 bodyBytes() const { return bodyBytes_; }
    bool cancelled() const;
    // A plain reason for a failed perform, without the address.
    QString reason(CURLcode code) const;

private:
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    FetchOptions options_;
    FetchControl control_;
    CURL *curl_ = nullptr;
    curl_slist *headers_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    const Sink *sink_ = nullptr;
    Response response_;
    qint64 bodyBytes_ = 0;
    qint64 resumeFrom_ = 0;
};

} // namespace tarnwick::fetch
