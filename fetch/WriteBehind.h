#pragma once

#include <QFileDevice>

#include <fcntl.h>

namespace tarnwick::fetch {

// The replaced file is synced to disk before its rename, so that a crash
// never leaves a listing that looks fetched but is not on the disk. Syncing
// 50 MB at the end costs as much as the transfer; starting the disk's
// writes while the bytes arrive leaves the final sync little to wait for.
class WriteBehind {
public:
    explicit WriteBehind(QFileDevice &file) : file_(file) {}

    void written(qint64 bytes)
    {
        pending_ += bytes;
        if (pending_ < step)
            return;
#ifdef __linux__
        if (file_.flush())
            ::sync_file_range(file_.handle(), started_, pending_, SYNC_FILE_RANGE_WRITE);
#endif
        started_ += pending_;
        pending_ = 0;
    }

private:
    static constexpr qint64 step = 4 * 1024 * 1024;
    QFileDevice &file_;
    qint64 started_ = 0;
    qint64 pending_ = 0;
};

} // namespace tarnwick::fetch
