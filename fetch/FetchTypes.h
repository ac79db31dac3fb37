#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <atomic>
#include <functional>

namespace tarnwick::fetch {

// What the server said about a listing the last time it was fetched, kept
// with the listing so that the next fetch can ask "only if changed".
// HTTP gives an ETag and Last-Modified; FTP the MDTM time and the SIZE.
struct Validators {
    QString etag;
    QDateTime lastModified; // UTC; invalid when the server gave none
    qint64 size = -1;       // -1 when unknown

    bool isEmpty() const { return etag.isEmpty() && !lastModified.isValid() && size < 0; }
    // One line of JSON, for keeping beside a source; fromText of anything
    // unreadable gives empty validators (the next fetch is then unconditional).
    QString toText() const;
    static Validators fromText(const QString &text);
    friend bool operator==(const Validators &, const Validators &) = default;
};

struct FetchOptions {
    // Certificates to trust instead of the system's; empty: the system's.
    // There is deliberately no way to switch verification off.
    QString caFile;
    // Empty: libcurl's own (~/.netrc). FTP passwords come only from there.
    QString netrcFile;
    int connectTimeoutSeconds = 30;
    // A transfer that moves less than a byte a second for this long fails.
    int stallSeconds = 60;
    int maxRedirects = 10;
};

enum class FetchOutcome {
    Fetched,   // the new file is in place
    Unchanged, // the server says the listing has not changed; nothing downloaded
    Busy,      // another fetch holds the target
    Cancelled, // stopped on request; the old file stays as it was
    Failed,    // see error; the old file stays as it was
};

struct FetchResult {
    FetchOutcome outcome = FetchOutcome::Failed;
    // The validators to keep for the next fetch (on Fetched and Unchanged).
    Validators validators;
    // The server's time of the file (Last-Modified / MDTM), for "unchanged
    // since ..."; on an unchanged listing the server never dated, the time
    // its last fetch wrote it. Invalid when a fetched file had no server time.
    QDateTime serverTime;
    qint64 bytes = 0;       // bytes of the file now in place (on Fetched)
    qint64 resumedFrom = 0; // a download that continued a .part: its size before
    QString error;          // names the address and the reason; never a password

    bool succeeded() const { return outcome == FetchOutcome::Fetched || outcome == FetchOutcome::Unchanged; }
};

// Called on the fetching thread: bytes of the file so far, its total size when
// the server said it (else -1), and the current rate in bytes a second.
using ProgressHandler = std::function<void(qint64 received, qint64 total, double bytesPerSecond)>;

// How a caller watches and stops a running fetch from another thread.
struct FetchControl {
    const std::atomic_bool *cancel = nullptr;
    ProgressHandler progress;
};

// The user agent sent with every request.
QString userAgent();

} // namespace tarnwick::fetch

Q_DECLARE_METATYPE(tarnwick::fetch::FetchResult)
