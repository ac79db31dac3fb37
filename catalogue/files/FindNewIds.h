#pragma once

#include "catalogue/files/FindIndex.h"
#include "catalogue/files/FindKeys.h"
#include "catalogue/files/FindStreams.h"

#include <set>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The ids of a part's new files, beside the part in n<part>: one row a
// block of days, its ids ascending as varint gaps. "Only new" tests each
// match against these instead of walking a posting of every new file, and
// a changed mark rewrites a block instead of the full-text table.
class FindNewIds {
public:
    // Days a block: 2 to this power.
    static constexpr int blockDayBits = 6;
    static qint64 block(qint64 id, int shift) { return id >> (shift + blockDayBits); }
    static qint64 firstId(qint64 block, int shift) { return block << (shift + blockDayBits); }
    static qint64 lastId(qint64 block, int shift) { return ((block + 1) << (shift + blockDayBits)) - 1; }

    static QByteArray encode(const std::vector<qint64> &ascending, qint64 base);
    // False when the bytes are no ascending ids of the block.
    static bool decode(QByteArrayView bytes, qint64 base, qint64 last, std::vector<qint64> *out);

    // Reads the part's blocks as a search meets them.
    FindNewIds(Database &db, const FindIndex::Part &part, FindStreamError &error);
    // Quickest asked in descending order of ids, as the streams go.
    bool contains(qint64 id);

    // Gives the connection findnew(ids, rowid), true when the row is new;
    // `ids` is a FindNewIds bound with bind().
    static void addFunction(sqlite3 *db);
    void bind(Statement &statement, int index);

private:
    const std::vector<qint64> &ids(qint64 block);

    Database &db_;
    int shift_;
    Statement query_;
    FindStreamError &error_;
    std::unordered_map<qint64, std::vector<qint64>> blocks_;
    qint64 lastBlock_ = -1;
    const std::vector<qint64> *last_ = nullptr;
    std::size_t hint_ = 0; // in the last block: how many of its ids are at most the last asked
};

// Keeps a part's blocks in line with its keys: the writer notes the blocks
// whose files were added new or changed mark, and rewrites them from the
// keys (as written) before each commit.
class FindNewIdsWriter {
public:
    FindNewIdsWriter(Database &db, const FindIndex::Part &part);
    bool isValid() const;
    void touch(qint64 id) { dirty_.insert(FindNewIds::block(id, shift_)); }
    bool flush();

private:
    int shift_;
    FindStreamError keysError_;
    FindKeys keys_;
    Statement put_, drop_;
    std::set<qint64> dirty_;
};

} // namespace tarnwick
