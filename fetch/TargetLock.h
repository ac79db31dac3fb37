#pragma once

#include <QLockFile>
#include <QString>

namespace tarnwick::fetch {

// Only one writer of a fetched file at a time, across programs: an exclusive
// lock file beside the target (`<target>.fetch-lock`). A lock whose process
// is gone is stale and taken over.
class TargetLock {
public:
    explicit TargetLock(const QString &target);
    enum class Result { Locked, Busy, Failed };
    // Busy: another fetch holds it, holder() names that one. Failed: the
    // lock file cannot be made (a folder that is not writable).
    Result tryLock();
    QString holder() const { return holder_; }
    QString path() const { return path_; }
    static QString lockPath(const QString &target);

private:
    QString path_;
    QLockFile lock_;
    QString holder_;
};

} // namespace tarnwick::fetch
