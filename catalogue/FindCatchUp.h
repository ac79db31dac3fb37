#pragma once

#include "catalogue/Aliases.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarnwick {

// Rows and new rows of one source, in the tables or in the index.
struct FindCounts {
    qint64 rows = 0;
    qint64 fresh = 0; // new files
    friend bool operator==(const FindCounts &, const FindCounts &) = default;
};

// One pass of the indexer over the index of Find in Catalogue, wherever the
// catalogue is: the table files' index file or the server's index table. A
// pass holds the lock that lets one pass at a time write the index, in this
// program or another one on the same catalogue.
class FindCatchUp {
public:
    virtual ~FindCatchUp() = default;

    // False while another pass holds the lock; the caller asks again later.
    virtual bool tryLock() = 0;
    // With the lock: makes the index ready to write (anew when `remake`;
    // `*remade` tells when it had to be made anew by itself). False with
    // lastError() naming where and why.
    virtual bool open(bool remake, bool *remade) = 0;
    // Where the index is, for messages.
    virtual QString where() const = 0;

    virtual std::optional<std::map<QString, FindCounts>> tableCounts() = 0;
    virtual std::optional<std::map<QString, FindCounts>> indexCounts() = 0;
    // Brings one source's rows in line. `keepGoing` is asked before each
    // commit; when it says no the pass stops there and returns false with
    // an empty lastError() (the next pass completes it).
    virtual bool catchUp(const QString &sourceName, const std::function<bool()> &keepGoing) = 0;
    // Takes every row out (after the tables were emptied).
    virtual bool dropAll() = 0;
    virtual void setRowsPerCommit(int rows) = 0;

    virtual QString lastError() const = 0;
    // The last failure came from a damaged index: it is made anew.
    virtual bool lastFailureIsDamage() const = 0;
};

// The pass for the catalogue `aliases` names.
std::unique_ptr<FindCatchUp> newFindCatchUp(const Aliases &aliases);

} // namespace tarnwick
