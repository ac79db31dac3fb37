#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarnwick::fetch {

// The replaced file is synced to disk before its rename, so that a crash
// never leaves a listing that looks fetched but is not on the disk. Syncing
// 50 MB at the end costs as much as the transfer, so the disk's writes start
// while the bytes arrive: a thread of its own sends each new 4 MiB on its way
// to the disk, so that the receiving thread never waits on the disk (starting
// writes blocks while the disk's queue is full) and the final sync has only
// the writes still in flight to wait for.
class WriteBehind {
public:
    // `fd` stays open until this is gone.
    explicit WriteBehind(int fd);
    // Stops (once a call under way returns); what is not synced yet is left
    // to the final sync. Before the file is closed.
    void stop();
    ~WriteBehind() { stop(); }
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // The file's first `bytes` are written (in the kernel, not in a buffer).
    void written(qint64 bytes);

private:
    void run();

    static constexpr qint64 step = 4 * 1024 * 1024;
    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    qint64 written_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace tarnwick::fetch
