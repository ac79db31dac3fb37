#include "ImportLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

ImportLock::ImportLock(const QString &folder)
    : path_(QDir(folder).filePath(fileName()))
{
}

ImportLock::~ImportLock()
{
    unlock();
}

ImportLock::Result ImportLock::tryLock()
{
    if (fd_ >= 0)
        return Result::Locked;
    error_.clear();
    auto unavailable = [&](int code) {
        error_ = QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(code)));
        return Result::Unavailable;
    };
    // Read-only is enough for flock, so a lock file made by another user
    // serves too. O_NONBLOCK: a FIFO in its place cannot make open() wait.
    // O_CLOEXEC: a program started meanwhile (the FTP client) must not keep
    // the lock after this one ends.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return unavailable(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        return unavailable(code);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        return unavailable(code);
    }
    fd_ = fd;
    return Result::Locked;
}

void ImportLock::unlock()
{
    if (fd_ < 0)
        return;
    ::close(fd_); // lets go of the lock
    fd_ = -1;
}

} // namespace tarnwick
