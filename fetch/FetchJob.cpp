/*
 * Runs a fetch on a worker thread and hands its progress and result back as queued calls, so the
 * signals are emitted on the job's own thread. The cancel flag is shared with the worker, which
 * gets a pointer to it.
 */
#include "FetchJob.h"

#include "FileDownload.h"
#include "ListingFetch.h"

#include <QMetaObject>

#include <chrono>

namespace tarnwick::fetch {

FetchJob::FetchJob(Request request, QObject *parent) : QObject(parent), request_(std::move(request))
{
    qRegisterMetaType<tarnwick::fetch::FetchResult>();
}

FetchJob::~FetchJob()
{
    // Without the flag the join would wait for the whole fetch.
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void FetchJob::start()
{
    if (running_ || thread_.joinable())
        return;
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void FetchJob::cancel()
{
    cancel_ = true;
}

FetchResult FetchJob::result() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return result_;
}

void FetchJob::run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last{};
    FetchControl control;
    control.cancel = &cancel_;
    control.progress = [this, &last](qint64 received, qint64 total, double rate) {
        const Clock::time_point now = Clock::now();
        // Reports that come sooner are dropped, not held back, so the last bytes may go
        // unreported.
        if (now - last < std::chrono::milliseconds(100))
            return;
        last = now;
        QMetaObject::invokeMethod(
            this, [this, received, total, rate] { emit progress(received, total, rate); }, Qt::QueuedConnection);
    };
    FetchResult r;
    if (request_.kind == Kind::Listing)
        r = ListingFetch(request_.options, control).fetch(request_.url, request_.target, request_.previous);
    else
        r = FileDownload(request_.options, control).download(request_.url, request_.target);
    {
        // Stored before finished is queued, so a slot on that signal can already read result().
        std::lock_guard<std::mutex> guard(mutex_);
        result_ = r;
    }
    QMetaObject::invokeMethod(
        this,
        [this, r] {
            // The worker's last act is to queue this call, so the join is short.
            if (thread_.joinable())
                thread_.join();
            running_ = false;
            emit finished(r);
        },
        Qt::QueuedConnection);
}

} // namespace tarnwick::fetch
