#pragma once

#include "catalogue/files/FindIndex.h"
#include "catalogue/files/FindStreams.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// What leads from a row id of the index back to its file in FILES.DB.
struct FindKey {
    qint64 path = 0; // the part's number of it in find.paths: small, so a byte or two
    QByteArray name;
    QByteArray date; // the key text, only when the id's day cannot give it back
    bool fresh = false;
    bool operator==(const FindKey &) const = default;
};

// A part's keys, in d<part>: a row a block of consecutive ids, holding its
// keys one after the other. A day hands out its ids from its first one up
// without gaps (a part that would lose a row is built anew), so a key's place
// in its block is its id's offset there and no id is written: a block row
// instead of a row a file saves SQLite's cell, header and row id on each.
class FindKeys {
public:
    static constexpr int maxBlockBits = 5;
    // Never wider than a day, so a block holds the keys of one day only.
    static int blockBits(int shift) { return std::min(shift, maxBlockBits); }

    static QByteArray encode(const std::vector<FindKey> &keys);
    // False when the bytes are no list of at most `capacity` keys.
    static bool decode(QByteArrayView bytes, int capacity, std::vector<FindKey> *out);

    FindKeys(Database &db, const FindIndex::Part &part, FindStreamError &error);
    // The key of `id`, or null when the part has none (or it cannot be read:
    // the error says so). Valid until the next call.
    const FindKey *find(qint64 id);
    // Every key of ids in [first, last], ascending, read afresh; false on an
    // error (which the error holds).
    bool forEach(qint64 first, qint64 last, const std::function<void(qint64, const FindKey &)> &each);
    // The highest id of the day in use, or -1; null on an error.
    std::optional<qint64> lastOfDay(qint64 day);

private:
    bool read(Statement &query, std::vector<FindKey> *keys);

    Database &db_;
    int shift_;
    int bits_;
    Statement block_, range_, last_;
    FindStreamError &error_;
    // A block as read, and where each of its keys begins: a search looks up
    // a key or two a block, so only those are unpacked.
    struct Block {
        QByteArray bytes;
        std::vector<qsizetype> starts;
    };
    std::unordered_map<qint64, Block> cache_;
    FindKey found_;
};

// Adds keys and changes marks of a part: the blocks touched are kept here
// and written by flush(), which must come before each commit.
class FindKeysWriter {
public:
    FindKeysWriter(Database &db, const FindIndex::Part &part);
    bool isValid() const;
    // The first free id of the day, or null (the day is full, or on an error).
    std::optional<qint64> nextId(qint64 day);
    // `id` must be the next free one of its block.
    bool add(qint64 id, FindKey key);
    bool setFresh(qint64 id, bool fresh);
    bool flush();
    // A block read was no list of keys, or its keys did not fit the ids.
    bool damaged() const { return damaged_; }

private:
    std::vector<FindKey> *load(qint64 block);

    Database &db_;
    int shift_;
    int bits_;
    Statement get_, last_, put_;
    std::map<qint64, std::vector<FindKey>> dirty_;
    bool damaged_ = false;
};

} // namespace tarnwick
