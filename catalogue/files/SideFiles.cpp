/*
 * Looks after the files that lie beside a SQLite database: it keeps them, sets them aside, or
 * removes them together with their table. Files under construction carry the builder's process id
 * in their name, which is how removeUnfinishedFiles() later tells leftovers from work in progress.
 * FolderLock is held by the caller around such steps; the functions here do not take it
 * themselves.
 */
#include "catalogue/files/SideFiles.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarnwick {

void keepSideFiles(const Database &db, const char *schema)
{
    // The product is worked out in 64 bits because its first factor is a qint64. With 1000 restart
    // frames the limit would be 4 * 1000 * 4096 = 16384000 bytes.
    constexpr qint64 walSizeLimit = qint64(4) * TableFilesCatalogue::defaultWalRestartFrames * 4096;
    int on = 1;
    sqlite3_file_control(db.handle(), schema, SQLITE_FCNTL_PERSIST_WAL, &on);
    Statement limit = db.prepare(
        (QByteArray("PRAGMA ") + schema + ".journal_size_limit = " + QByteArray::number(walSizeLimit))
            .constData());
    limit.step();
}

namespace {
// Exists, also as a link that points nowhere.
bool present(const QString &path)
{
    // exists() follows links and is false for a dangling one, which would still occupy the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

Outcome removeFile(const QString &path)
{
    if (!present(path))
        return Outcome::success();
    QFile file(path);
    if (file.remove())
        return Outcome::success();
    return Outcome::failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
}
} // namespace

Outcome setOrphanedSideFilesAside(const QString &file)
{
    if (present(file))
        return Outcome::success();
    for (const char *suffix : sideFileSuffixes) {
        const QString side = file + QLatin1String(suffix);
        if (!present(side))
            continue;
        if (qstrcmp(suffix, "-shm") == 0) {
            if (Outcome removed = removeFile(side); !removed)
                return removed;
            continue;
        }
        bool moved = false;
        // With .orphan-1 taken, the file becomes .orphan-2. A rename that fails moves on to the
        // next number, up to 9999.
        for (int n = 1; !moved && n < 10000; ++n) {
            const QString aside = side + QStringLiteral(".orphan-%1").arg(n);
            if (!present(aside))
                moved = QFile::rename(side, aside);
        }
        if (!moved)
            return Outcome::failure(QStringLiteral("%1: the file cannot be set aside").arg(side));
    }
    return Outcome::success();
}

Outcome removeDatabaseFiles(const QString &file)
{
    // The database file goes first: if it cannot be removed, its -wal stays with it and no changes
    // are lost.
    if (Outcome removed = removeFile(file); !removed)
        return removed;
    for (const char *suffix : sideFileSuffixes)
        if (Outcome removed = removeFile(file + QLatin1String(suffix)); !removed)
            return removed;
    return Outcome::success();
}

// The pattern in removeUnfinishedFiles() has to match this form.
QString unfinishedName(const QString &file)
{
    return file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
}

bool processRunning(qint64 pid)
{
    // kill() takes zero and negative numbers for process groups. A number too large for pid_t
    // would be cut to another process's id: with 32 bits, 4294967297 becomes 1.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // EPERM: it runs, under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void removeUnfinishedFiles(const QString &folder, const QStringList &names)
{
    QStringList alternatives;
    for (const QString &name : names)
        alternatives << QRegularExpression::escape(name);
    const QRegularExpression pattern(
        QStringLiteral("^(?:%1)\\.new-([0-9]{1,10})(?:-wal|-shm|-journal)?$")
            .arg(alternatives.join(QLatin1Char('|'))),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // A file with this program's own id counts as a leftover, so the cleanup must run before
        // this program builds anything in the folder.
        if (pid == self || !processRunning(pid))
            QFile::remove(dir.filePath(entry));
    }
}

// Locks the folder itself, so no lock file is left behind, and waits until the lock is free. A
// second FolderLock on the same folder in the same thread would wait for itself. O_CLOEXEC keeps
// started programs from inheriting the descriptor and holding the lock on.
FolderLock::FolderLock(const QString &folder)
{
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
        int rc;
        do
            rc = ::flock(fd_, LOCK_EX);
        while (rc != 0 && errno == EINTR);
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_); // lets the lock go
}

} // namespace tarnwick
