#pragma once

#include <QString>

namespace tarnwick {

// Says that an import into one catalogue folder is running, to every program
// on the catalogue. It is an exclusive lock (flock) on a lock file in that
// folder: the system lets go of it when the program ends in any way, a kill
// included, so a lock is never left stale; the file itself stays and means
// nothing without its lock. Readers of the catalogue never look at it.
class ImportLock {
public:
    static QString fileName() { return QStringLiteral("tarnwick-import.lock"); }

    explicit ImportLock(const QString &folder);
    ~ImportLock();
    ImportLock(const ImportLock &) = delete;
    ImportLock &operator=(const ImportLock &) = delete;

    enum class Result {
        Locked,        // this import holds the lock
        HeldElsewhere, // another import of the catalogue holds it
        Unavailable,   // no lock can be had here (errorText() says why)
    };
    // Never waits.
    Result tryLock();
    void unlock();
    bool isLocked() const { return fd_ >= 0; }

    QString path() const { return path_; }
    QString errorText() const { return error_; }

private:
    QString path_;
    QString error_;
    int fd_ = -1;
};

} // namespace tarnwick
