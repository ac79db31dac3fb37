#pragma once

#include "catalogue/FindCatchUp.h"
#include "catalogue/files/FindIndexSync.h"

namespace tarnwick {

// A pass over the index file of the table files in :cica:. The lock is a
// lock file beside it, tarnwick-find.lock, which the system lets go of when
// the program ends in any way.
class FindLocalCatchUp final : public FindCatchUp {
public:
    explicit FindLocalCatchUp(const Aliases &aliases);
    ~FindLocalCatchUp() override;
    FindLocalCatchUp(const FindLocalCatchUp &) = delete;
    FindLocalCatchUp &operator=(const FindLocalCatchUp &) = delete;

    bool tryLock() override;
    bool open(bool remake, bool *remade) override;
    QString where() const override { return file_; }

    std::optional<std::map<QString, FindCounts>> tableCounts() override { return sync_.tableCounts(); }
    std::optional<std::map<QString, FindCounts>> indexCounts() override { return sync_.indexCounts(); }
    bool catchUp(const QString &sourceName, const std::function<bool()> &keepGoing) override
    {
        return sync_.catchUp(sourceName, keepGoing);
    }
    bool dropAll() override { return sync_.dropAll(); }
    void setRowsPerCommit(int rows) override { sync_.setRowsPerCommit(rows); }

    QString lastError() const override { return lockProblemSaid_ ? lockProblem_ : sync_.lastError(); }
    bool lastFailureIsDamage() const override;

private:
    Aliases aliases_;
    QString file_;
    int lockFd_ = -1;
    QString lockProblem_; // what stands where the lock file belongs
    bool lockProblemSaid_ = false; // the last failure was open()'s, for it
    Database db_;
    FindIndexSync sync_{db_};
};

} // namespace tarnwick
