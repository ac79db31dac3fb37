/*
 * Copies the write-ahead logs of database files back into them on a worker thread, so that whoever
 * asks does not wait. request() queues a file and starts the worker when first needed; run() takes
 * one file at a time and notes in partly_ those not wholly copied, which copiedAll() looks up.
 * mutex_ guards this state but is released while a file is copied.
 */
#include "catalogue/files/BackgroundCheckpointer.h"

#include "catalogue/files/SideFiles.h"
#include "catalogue/files/Sqlite.h"

#include <algorithm>
#include <system_error>

namespace tarnwick {

// A copy under way is finished first; files still queued are dropped.
BackgroundCheckpointer::~BackgroundCheckpointer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BackgroundCheckpointer::request(const QString &file)
{
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error &) {
                return; // no worker: the last connection to close copies everything
            }
        }
        // A file being copied has already left the queue, so a request made meanwhile queues it
        // again.
        if (std::find(pending_.begin(), pending_.end(), file) == pending_.end())
            pending_.push_back(file);
    }
    wake_.notify_all();
}

bool BackgroundCheckpointer::waitIdle(std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(mutex_);
    auto idle = [this] { return pending_.empty() && !busy_; };
    if (!timeout) {
        idle_.wait(lock, idle);
        return true;
    }
    return idle_.wait_for(lock, *timeout, idle);
}

bool BackgroundCheckpointer::copiedAll(const QString &file)
{
    std::lock_guard lock(mutex_);
    return pending_.empty() && !busy_
        && std::find(partly_.begin(), partly_.end(), file) == partly_.end();
}

void BackgroundCheckpointer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_)
            break;
        const QString file = pending_.front();
        pending_.erase(pending_.begin());
        // Set before the lock is released, or waitIdle() would take the empty queue for idle
        // during the copy.
        busy_ = true;
        lock.unlock();
        const bool all = checkpoint(file);
        lock.lock();
        partly_.erase(std::remove(partly_.begin(), partly_.end(), file), partly_.end());
        if (!all)
            partly_.push_back(file);
        busy_ = false;
        idle_.notify_all();
    }
    pending_.clear();
    idle_.notify_all();
}

bool BackgroundCheckpointer::checkpoint(const QString &file)
{
    // Opened anew each time, so no file stays open here once its table is closed.
    Database db;
    if (!db.open(QString::fromUtf8(existingFileUri(file)),
                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX))
        return false;
    keepSideFiles(db, "main"); // this connection may be the last to close
    // A passive checkpoint waits for nobody and can succeed with part of the log: 10 frames in it
    // and 7 copied gives false.
    int inWal = 0;
    int copied = 0;
    // A connection that has read nothing has not opened the -wal file yet.
    return db.exec("PRAGMA schema_version")
        && sqlite3_wal_checkpoint_v2(db.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &inWal, &copied)
        == SQLITE_OK
        && copied == inWal;
}

} // namespace tarnwick
