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

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

QString notRegularFile(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return S_ISREG(info.st_mode) ? QString() : describe(path, info.st_mode);
}

bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    const QString path = file.fileName();
    const bool reads = mode.testFlag(QIODevice::ReadOnly);
    const bool writes = mode.testFlag(QIODevice::WriteOnly) || mode.testFlag(QIODevice::Append);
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
    if (!before.isEmpty()) {
        setError(error, before);
        return false;
    }
    const int fd = ::open(name.constData(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = errno;
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setError(error, describe(path, info.st_mode));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        setError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace tarnwick
