#pragma once

#include <QString>

#include <functional>

namespace tarnwick {

// What this program may do with a table file and its folder, and what kind of
// file system holds them. It decides how a table is opened: read-write or
// read-only, in WAL mode or with the rollback journal.
struct FolderAccess {
    // The folder accepts new files (side files, new tables) and the file, when
    // it exists, can be changed.
    bool writable = true;
    // Mounted read-only: no program of this machine can change the files.
    bool readOnlyFileSystem = false;
    // NFS, SMB/CIFS, FUSE and the like: WAL's shared memory does not reach the
    // programs of other machines, so such folders get the rollback journal.
    bool network = false;
    // Why it is not writable, for example "the folder is on a read-only file system".
    QString reason;
};

// Asks the file system about `file` (which need not exist) and its folder.
FolderAccess folderAccess(const QString &file);

// Tests stand in for the file system's answer, since a test run as root may
// write where a user may not. An empty probe restores the real one.
using FolderAccessProbe = std::function<FolderAccess(const QString &file)>;
void setFolderAccessProbe(FolderAccessProbe probe);

// "<folder>: <reason>." when `file` or its folder cannot be written, "" otherwise.
QString writeProblem(const QString &file);

} // namespace tarnwick
