#include "TargetLock.h"

namespace tarnwick::fetch {

TargetLock::TargetLock(const QString &target) : path_(lockPath(target)), lock_(path_)
{
    // A long download must not look stale by its age: only a dead holder makes it so.
    lock_.setStaleLockTime(0);
}

QString TargetLock::lockPath(const QString &target)
{
    return target + QStringLiteral(".fetch-lock");
}

TargetLock::Result TargetLock::tryLock()
{
    if (lock_.tryLock(0))
        return Result::Locked;
    if (lock_.error() != QLockFile::LockFailedError)
        return Result::Failed;
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock_.getLockInfo(&pid, &host, &app))
        holder_ = QStringLiteral("%1 (process %2 on %3)").arg(app.isEmpty() ? QStringLiteral("another program") : app)
                      .arg(pid)
                      .arg(host);
    else
        holder_ = QStringLiteral("another program");
    return Result::Busy;
}

} // namespace tarnwick::fetch
