/*
 * Keeps SQLite from opening anything but regular files, by a check of the paths beforehand and by
 * a VFS that tests each name at the open itself. The VFS is a copy of the default one with its own
 * xOpen, which passes accepted names on and notes a refusal for the calling thread.
 */
#include "catalogue/files/DatabaseFiles.h"

#include "catalogue/RegularFile.h"
#include "catalogue/files/SideFiles.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <mutex>

#include <sys/stat.h>

namespace tarnwick {

namespace {
sqlite3_vfs *plainVfs = nullptr;
sqlite3_vfs guardedVfs;
thread_local QString refused;

int guardedOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    struct stat info {};
    // SQLite passes a null name for a temporary file. A path that stat() cannot read goes on too,
    // so a file still to be created reaches the plain open.
    if (name && ::stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
        refused = notRegularFile(QFile::decodeName(name));
        // SQLite calls xClose even after a failed open unless pMethods is null.
        file->pMethods = nullptr; // nothing for SQLite to close
        return SQLITE_CANTOPEN;
    }
    refused.clear();
    return plainVfs->xOpen(plainVfs, name, file, flags, outFlags);
}

void install()
{
    sqlite3_vfs *plain = sqlite3_vfs_find(nullptr);
    if (!plain)
        return;
    plainVfs = plain;
    // Every other call goes to the plain file system's own functions; they
    // keep their state in the file objects, not in the vfs.
    guardedVfs = *plain;
    guardedVfs.pNext = nullptr;
    guardedVfs.zName = "tarnwick-regular-files";
    guardedVfs.xOpen = &guardedOpen;
    // The 1 makes this the default VFS, used by connections that name none.
    sqlite3_vfs_register(&guardedVfs, 1);
}
} // namespace

QString databaseFileProblem(const QString &file)
{
    if (file.isEmpty())
        return {};
    if (QString odd = notRegularFile(file); !odd.isEmpty())
        return odd;
    for (const char *suffix : sideFileSuffixes)
        if (QString odd = notRegularFile(file + QLatin1String(suffix)); !odd.isEmpty())
            return odd;
    return {};
}

QString databaseFileOf(const QString &nameOrUri)
{
    // "file:/x/SOURCE.DB?mode=ro" gives "/x/SOURCE.DB"; "file::memory:" gives "".
    if (nameOrUri.isEmpty() || nameOrUri == QLatin1String(":memory:"))
        return {};
    if (!nameOrUri.startsWith(QLatin1String("file:")))
        return nameOrUri;
    const QUrl url(nameOrUri);
    if (url.path().isEmpty() || url.path() == QLatin1String(":memory:")
        || url.query().contains(QLatin1String("mode=memory")))
        return {};
    return url.toLocalFile();
}

void guardDatabaseOpens()
{
    static std::once_flag once;
    std::call_once(once, install);
}

QString lastRefusedOpen()
{
    return refused;
}

} // namespace tarnwick
