#include "catalogue/files/FindLocalCatchUp.h"

#include "catalogue/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

FindLocalCatchUp::FindLocalCatchUp(const Aliases &aliases)
    : aliases_(aliases), file_(FindIndex::path(aliases))
{
    const QString lock = aliases.filePath(QStringLiteral(":cica:"), QStringLiteral("tarnwick-find.lock"));
    // O_NONBLOCK: a FIFO in its place cannot make open() wait; a lock on
    // anything but a file of its own would keep no other pass out.
    lockProblem_ = notRegularFile(lock);
    if (lockProblem_.isEmpty())
        lockFd_ = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info {};
    if (lockFd_ >= 0 && (::fstat(lockFd_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(lockFd_);
        lockFd_ = -1;
        lockProblem_ = notRegularFile(lock);
        if (lockProblem_.isEmpty())
            lockProblem_ = QStringLiteral("%1 was no regular file when it was opened.").arg(lock);
    }
}

FindLocalCatchUp::~FindLocalCatchUp()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

bool FindLocalCatchUp::tryLock()
{
    // A folder where no lock file can be made is one where no index can be
    // written either; open() then says so.
    return lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

bool FindLocalCatchUp::open(bool remake, bool *remade)
{
    lockProblemSaid_ = !lockProblem_.isEmpty();
    if (lockProblemSaid_) {
        *remade = false;
        return false;
    }
    if (remake)
        FindIndex::remove(file_);
    return sync_.open(aliases_, remade);
}

bool FindLocalCatchUp::lastFailureIsDamage() const
{
    const int code = sync_.lastErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

} // namespace tarnwick
