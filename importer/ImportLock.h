#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// Says that an import into one catalogue folder, or a Clean of it, is
// running, to every program on the catalogue. It is an exclusive lock
// (flock) on a lock file in that folder: the system lets go of it when the
// program ends in any way, a kill included, so a lock is never left stale;
// the file itself stays and means nothing without its lock. Readers of the
// catalogue never look at it.
//
// Who holds it is written beside it, into a holder file of its own (written
// whole and moved into place, so a lock file that another user made serves
// too), for the box of whoever finds the lock held.
class ImportLock {
public:
    static QString fileName() { return QStringLiteral("tarnwick-import.lock"); }
    static QString holderFileName() { return QStringLiteral("tarnwick-import.holder"); }

    enum class Task { Import, Clean };
    struct Holder {
        Task task = Task::Import;
        QString sourceName; // empty for a Clean of every source
        QString user;
        QString host;
        qint64 pid = 0;
    };

    explicit ImportLock(const QString &folder);
    ~ImportLock();
    ImportLock(const ImportLock &) = delete;
    ImportLock &operator=(const ImportLock &) = delete;

    enum class Result {
        Locked,        // this program holds the lock
        HeldElsewhere, // another import or Clean of the catalogue holds it
        Unavailable,   // no lock can be had here (lastError() says why)
    };
    // Never waits. Once locked, records this program as the holder doing `task`.
    Result tryLock(Task task = Task::Import, const QString &sourceName = QString());
    void unlock();
    bool isLocked() const { return fd_ >= 0; }

    // The holder as it recorded itself; nullopt when no holder is recorded,
    // the record cannot be read, or its program (on this machine) has ended.
    std::optional<Holder> holder() const;
    // "user anna on ws12, process 4711", or that the holder is not known.
    static QString holderText(const std::optional<Holder> &holder);

    QString path() const { return path_; }
    QString holderPath() const { return holderPath_; }
    QString lastError() const { return error_; }

private:
    void recordHolder(Task task, const QString &sourceName);

    QString path_;
    QString holderPath_;
    QString error_;
    int fd_ = -1;
    bool recorded_ = false;
};

} // namespace tarnwick
