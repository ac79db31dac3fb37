#pragma once

#include "FetchTypes.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace tarnwick::fetch {

// Runs one ListingFetch or FileDownload on a thread of its own, so that the
// window's event loop goes on. Its signals arrive on the thread the job
// lives on; progress at most ten times a second.
class FetchJob : public QObject {
    Q_OBJECT
public:
    enum class Kind { Listing, File };
    struct Request {
        Kind kind = Kind::Listing;
        QString url;
        QString target;
        Validators previous; // listings only
        FetchOptions options;
    };

    explicit FetchJob(Request request, QObject *parent = nullptr);
    // Cancels a running fetch and waits for its thread.
    ~FetchJob() override;

    const Request &request() const { return request_; }
    void start();
    // From any thread; the old file stays as it was.
    void cancel();
    bool isRunning() const { return running_; }
    // The outcome, once finished has been emitted.
    FetchResult result() const;

signals:
    // Bytes of the file so far, its size when the server said it (else -1), bytes a second.
    void progress(qint64 received, qint64 total, double bytesPerSecond);
    void finished(const tarnwick::fetch::FetchResult &result);

private:
    void run();

    Request request_;
    std::atomic_bool cancel_{false};
    std::atomic_bool running_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    FetchResult result_;
};

} // namespace tarnwick::fetch
