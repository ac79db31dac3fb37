#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace oddfiles {

// Things that can stand where one of the program's files belongs. Opening
// the FIFO blocks until a writer comes, reading the device never ends.
enum class Kind { Fifo, Socket, Device, Folder };

inline bool make(Kind kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= qsizetype(sizeof(address.sun_path)))
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    case Kind::Device:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Kind::Folder:
        return QDir().mkpath(path);
    }
    return false;
}

// The rows of a _data function: one for each kind, in the column "kind".
inline void addRows();

// What the stop boxes say the thing is.
inline QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Fifo:
        return QStringLiteral("a named pipe (FIFO)");
    case Kind::Socket:
        return QStringLiteral("a socket");
    case Kind::Device:
        return QStringLiteral("a device");
    case Kind::Folder:
        return QStringLiteral("a folder");
    }
    return {};
}

// How the boxes name the thing at `path`.
inline QString notRegular(Kind kind, const QString &path)
{
    return path + QStringLiteral(" is ") + kindText(kind) + QStringLiteral(", not a regular file.");
}

// True when the thing is still there as it was made.
inline bool unchanged(Kind kind, const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    switch (kind) {
    case Kind::Fifo:
        return S_ISFIFO(info.st_mode);
    case Kind::Socket:
        return S_ISSOCK(info.st_mode);
    case Kind::Device:
        return S_ISLNK(info.st_mode) && QFile::symLinkTarget(path) == QStringLiteral("/dev/zero");
    case Kind::Folder:
        return S_ISDIR(info.st_mode) && QDir(path).isEmpty();
    }
    return false;
}

// Ends the test program with a failure when the scope it guards has not
// ended within `seconds`: a FIFO opened for reading waits for a writer for
// ever, and so would the test, up to CTest's much later timeout.
class Deadline {
public:
    explicit Deadline(const QString &what, int seconds = 30)
        : what_(what.toLocal8Bit()), watcher_([this, seconds] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return over_; }))
                  qFatal("FAIL! %s still waits after %d s", what_.constData(), seconds);
          })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        watcher_.join();
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

private:
    QByteArray what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread watcher_; // last: starts once the rest is made
};

} // namespace oddfiles

Q_DECLARE_METATYPE(oddfiles::Kind)

inline void oddfiles::addRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("FIFO") << Kind::Fifo;
    QTest::newRow("socket") << Kind::Socket;
    QTest::newRow("device") << Kind::Device;
    QTest::newRow("folder") << Kind::Folder;
}
