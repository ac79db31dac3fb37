#include "WriteBehind.h"

#include <fcntl.h>

namespace tarnwick::fetch {

WriteBehind::WriteBehind(int fd) : fd_(fd)
{
#ifdef __linux__
    if (fd_ >= 0)
        thread_ = std::thread([this] { run(); });
#endif
}

void WriteBehind::stop()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void WriteBehind::written(qint64 bytes)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        written_ = bytes;
    }
    wake_.notify_one();
}

void WriteBehind::run()
{
#ifdef __linux__
    qint64 started = 0; // bytes on their way to the disk
    for (;;) {
        qint64 upTo = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || written_ - started >= step; });
            if (stop_)
                return;
            upTo = written_;
        }
        // Starts the writes and returns; it blocks only while the disk's queue is full.
        ::sync_file_range(fd_, started, upTo - started, SYNC_FILE_RANGE_WRITE);
        started = upTo;
    }
#endif
}

} // namespace tarnwick::fetch
