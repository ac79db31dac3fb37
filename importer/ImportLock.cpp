#include "ImportLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {
// A record is a few short lines; anything longer is not one of ours.
constexpr qint64 maxRecordBytes = 4096;

QString userName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("uid %1").arg(::geteuid());
}

QByteArray field(const char *key, const QString &value)
{
    return QByteArray(key) + '=' + value.toUtf8().toPercentEncoding() + '\n';
}

// Reads a regular file of at most maxRecordBytes without waiting on a FIFO.
std::optional<QByteArray> readRecord(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxRecordBytes) {
        QByteArray buffer(maxRecordBytes, Qt::Uninitialized);
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n >= 0)
            bytes = buffer.left(qsizetype(n));
    }
    ::close(fd);
    return bytes;
}
} // namespace

ImportLock::ImportLock(const QString &folder)
    : path_(QDir(folder).filePath(fileName())), holderPath_(QDir(folder).filePath(holderFileName()))
{
}

ImportLock::~ImportLock()
{
    unlock();
}

ImportLock::Result ImportLock::tryLock(Task task, const QString &sourceName)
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
    recordHolder(task, sourceName);
    return Result::Locked;
}

void ImportLock::recordHolder(Task task, const QString &sourceName)
{
    // Best effort: without a record the box says only that the catalogue is busy.
    const QByteArray record = field("task", task == Task::Import ? QStringLiteral("import") : QStringLiteral("clean"))
        + field("source", sourceName) + field("user", userName())
        + field("host", QSysInfo::machineHostName()) + field("pid", QString::number(::getpid()));
    const QByteArray partial = QFile::encodeName(holderPath_ + QStringLiteral(".%1").arg(::getpid()));
    ::unlink(partial.constData());
    const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
    ::close(fd);
    recorded_ = written && ::rename(partial.constData(), QFile::encodeName(holderPath_).constData()) == 0;
    if (!recorded_)
        ::unlink(partial.constData());
}

void ImportLock::unlock()
{
    if (fd_ < 0)
        return;
    // Only a holder writes the record, so while the lock is ours so is it.
    if (recorded_)
        ::unlink(QFile::encodeName(holderPath_).constData());
    recorded_ = false;
    ::close(fd_); // lets go of the lock
    fd_ = -1;
}

std::optional<ImportLock::Holder> ImportLock::holder() const
{
    const std::optional<QByteArray> record = readRecord(holderPath_);
    if (!record)
        return std::nullopt;
    Holder h;
    bool task = false;
    for (const QByteArray &line : record->split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(equals + 1)));
        if (key == "task") {
            task = value == u"import" || value == u"clean";
            h.task = value == u"clean" ? Task::Clean : Task::Import;
        } else if (key == "source") {
            h.sourceName = value;
        } else if (key == "user") {
            h.user = value;
        } else if (key == "host") {
            h.host = value;
        } else if (key == "pid") {
            h.pid = value.toLongLong();
        }
    }
    if (!task || h.pid <= 0 || h.user.isEmpty())
        return std::nullopt;
    // Left by a program of this machine that was killed before it could
    // remove it, and read before the new holder's record replaced it.
    if (h.host == QSysInfo::machineHostName() && ::kill(pid_t(h.pid), 0) != 0 && errno == ESRCH)
        return std::nullopt;
    return h;
}

QString ImportLock::holderText(const std::optional<Holder> &holder)
{
    if (!holder)
        return QStringLiteral("the program that holds it did not say who it is");
    return QStringLiteral("user %1 on %2, process %3").arg(holder->user, holder->host).arg(holder->pid);
}

} // namespace tarnwick
