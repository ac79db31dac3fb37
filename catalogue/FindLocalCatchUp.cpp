#include "FindLocalCatchUp.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarnwick {

FindLocalCatchUp::FindLocalCatchUp(const Aliases &aliases)
    : aliases_(aliases), file_(FindIndex::path(aliases))
{
    const QString lock = aliases.filePath(QStringLiteral(":cica:"), QStringLiteral("tarnwick-find.lock"));
    lockFd_ = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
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

bool FindLocalCatchUp::open(bool remake, bool *remade, QString *error)
{
    if (remake)
        FindIndex::remove(file_);
    return FindIndexSync::open(db_, aliases_, remade, error);
}

bool FindLocalCatchUp::lastFailureIsDamage() const
{
    const int code = sync_.lastErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

} // namespace tarnwick
