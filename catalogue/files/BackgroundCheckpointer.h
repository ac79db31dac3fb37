#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarnwick {

// Copies the committed pages of a table's -wal file back into the table file,
// on its own thread and connection, so that no work step waits for it. A
// passive checkpoint never waits for readers or the writer; what it cannot
// copy yet is copied by the next one, or by the last connection that closes.
class BackgroundCheckpointer {
public:
    BackgroundCheckpointer() = default;
    ~BackgroundCheckpointer();
    BackgroundCheckpointer(const BackgroundCheckpointer &) = delete;
    BackgroundCheckpointer &operator=(const BackgroundCheckpointer &) = delete;

    // Checkpoints the table file soon; the worker starts with the first request.
    void request(const QString &file);

    // True once every requested file is checkpointed and none is open here.
    bool waitIdle(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // Idle, and the last checkpoint of the file copied all of its -wal file
    // (no reader of another program still needed an older state).
    bool copiedAll(const QString &file);

private:
    void run();
    static bool checkpoint(const QString &file);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<QString> pending_;
    std::vector<QString> partly_; // files whose last checkpoint left frames behind
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tarnwick
