/*
 * Works out whether a table file and its folder can be written and whether they lie on a network
 * file system. folderAccess() passes the question to the installed probe, if there is one, and
 * otherwise asks the system; writeProblem() turns the answer into a message. The probe is shared
 * by the whole process and guarded by one mutex.
 */
#include "catalogue/FolderAccess.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace tarnwick {

namespace {
std::mutex probeMutex;
FolderAccessProbe probe;

bool networkFileSystem(const QByteArray &folder)
{
#ifdef __linux__
    struct statfs fs {};
    if (statfs(folder.constData(), &fs) != 0)
        return false;
    // Compared as unsigned long because f_type can be a signed type: where it has 32 bits, a magic
    // number with its top bit set would come out negative.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case static_cast<unsigned long>(CIFS_SUPER_MAGIC):
    case static_cast<unsigned long>(SMB2_SUPER_MAGIC):
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(folder);
    return false;
#endif
}

bool mayWrite(const QByteArray &path)
{
    // The effective user decides, as for the open that follows.
    return faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

FolderAccess ask(const QString &file)
{
    FolderAccess access;
    const QFileInfo info(file);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    access.network = networkFileSystem(folder);
    struct statvfs vfs {};
    // When statvfs() itself fails, the mayWrite() branch still decides, so a missing folder is
    // reported with the error text of that check.
    if (statvfs(folder.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) {
        access.writable = false;
        access.readOnlyFileSystem = true;
        access.reason = QStringLiteral("the folder is on a read-only file system");
    } else if (!mayWrite(folder)) {
        access.writable = false;
        access.reason = errno == EACCES || errno == EPERM
            ? QStringLiteral("this user may not write to the folder")
            : QString::fromLocal8Bit(std::strerror(errno));
    } else if (info.exists() && !mayWrite(QFile::encodeName(info.absoluteFilePath()))) {
        access.writable = false;
        access.reason = QStringLiteral("this user may not write to %1").arg(info.fileName());
    }
    return access;
}
} // namespace

FolderAccess folderAccess(const QString &file)
{
    {
        // The probe runs with the lock held, so it must not call folderAccess() or
        // setFolderAccessProbe() itself: the mutex is not recursive.
        std::lock_guard lock(probeMutex);
        if (probe)
            return probe(file);
    }
    return ask(file);
}

void setFolderAccessProbe(FolderAccessProbe newProbe)
{
    std::lock_guard lock(probeMutex);
    probe = std::move(newProbe);
}

QString writeProblem(const QString &file)
{
    const FolderAccess access = folderAccess(file);
    if (access.writable)
        return {};
    return QStringLiteral("%1: %2.").arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()),
                                         access.reason);
}

} // namespace tarnwick
