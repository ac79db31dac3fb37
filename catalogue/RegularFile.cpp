/*
 * Opens files only when they are regular ones, and words the refusal when they are not. The path
 * is checked before the open, and the descriptor again after it; only then is the file truncated,
 * if the mode asks for it, and handed to the QFile.
 */
#include "catalogue/RegularFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {
QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    return QStringLiteral("something other than a file");
}

QString describe(const QString &path, mode_t mode)
{
    return QStringLiteral("%1 is %2, not a regular file.").arg(path, kindOf(mode));
}
} // namespace

// A stat() that fails for whatever reason gives "", not just for a missing file; in
// openRegularFile() the open that follows reports the error.
QString notRegularFile(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return S_ISREG(info.st_mode) ? QString() : describe(path, info.st_mode);
}

Outcome openRegularFile(QFile &file, QIODevice::OpenMode mode)
{
    const QString path = file.fileName();
    const bool reads = mode.testFlag(QIODevice::ReadOnly);
    const bool writes = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
    // WriteOnly alone becomes O_WRONLY | O_CREAT | O_TRUNC; with Append it becomes O_WRONLY |
    // O_CREAT | O_APPEND and keeps the contents.
    int flags = (reads && writes) ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (writes && !mode.testFlag(QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    else if (mode.testFlag(QIODevice::Truncate) || (writes && !reads))
        flags |= O_TRUNC;

    // Not blocking is what keeps a FIFO from holding the program; no truncation
    // happens before the file is known to be regular.
    const QByteArray name = QFile::encodeName(path);
    const QString before = notRegularFile(path);
    if (!before.isEmpty())
        return Outcome::failure(before);
    const int fd = ::open(name.constData(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved first, since building the message may change errno.
        const int code = errno;
        return Outcome::failure(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
    }
    // Another file may have taken the path since the first check; the descriptor cannot change, so
    // this answer holds.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Outcome::failure(describe(path, info.st_mode));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Does the truncation that was masked out of the open flags.
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        return Outcome::failure(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
    }
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Outcome::failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    return Outcome::success();
}

} // namespace tarnwick
