#pragma once

#include "catalogue/Outcome.h"

#include <QString>
#include <QStringList>

namespace tarnwick {

class Database;

// The files SQLite keeps beside a database file.
inline constexpr const char *sideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// A -wal, -shm or -journal file whose table file does not exist belongs to
// nothing, and SQLite would play it back into a new table made under that
// name. Before one is made: a -wal or -journal (the last changes of the table
// that was deleted, kept for whoever wants them) is renamed to
// "<name>-wal.orphan-<n>" with the first free n, and a -shm (no more than an
// index of its -wal) is removed. Fails, naming the file, when one stays in
// place.
Outcome setOrphanedSideFilesAside(const QString &file);

// WAL tables keep their -wal (emptied) and -shm files when the last
// connection closes: a user who may read the folder but not write to it can
// read a WAL table only where both exist, since SQLite cannot make them for
// him. The -wal file is shrunk back to four restart sizes when a writer starts
// it again (and emptied at the last close), so it never keeps a long-gone size.
void keepSideFiles(const Database &db, const char *schema);

// Removes a database file and its side files. Fails, naming it, when one stays.
Outcome removeDatabaseFiles(const QString &file);

// The name under which this program builds `file` before moving it in whole:
// "<file>.new-<process id>".
QString unfinishedName(const QString &file);

// Removes what a program stopped while building files in `folder` left there:
// "<name>.new-<process id>" for each of `names` (in any letter case), with its
// side files, when that process is this program or no longer runs.
void removeUnfinishedFiles(const QString &folder, const QStringList &names);

bool processRunning(qint64 pid);

// Keeps other programs of this machine that make table files in `folder` out
// while a new one is moved in and leftovers are set aside (a no-op where the
// file system has no locks).
class FolderLock {
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int fd_ = -1;
};

} // namespace tarnwick
