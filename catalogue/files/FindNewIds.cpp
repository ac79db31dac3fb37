/*
 * Keeps the list of new files' ids, which is derived from the fresh marks in the keys and can be
 * rebuilt from them. FindNewIds decodes a block when first asked about it and holds it for its own
 * lifetime; SQL reaches contains() through findnew(), with the object passed in by bind().
 * FindNewIdsWriter collects the touched blocks and rebuilds each from the keys in the table, so
 * the keys must be flushed before its flush().
 */
#include "catalogue/files/FindNewIds.h"

#include <algorithm>

namespace tarnwick {

// Each id is stored as its distance from the one before, the first from `base`. With base 1024,
// the ids 1024, 1027 and 1227 give the gaps 0, 3 and 200, written as 00 03 C8 01.
QByteArray FindNewIds::encode(const std::vector<qint64> &ascending, qint64 base)
{
    QByteArray out;
    out.reserve(qsizetype(ascending.size()) * 2);
    qint64 previous = base;
    for (qint64 id : ascending) {
        auto gap = quint64(id - previous);
        previous = id;
        while (gap >= 0x80) {
            out += char(0x80 | (gap & 0x7f));
            gap >>= 7;
        }
        out += char(gap);
    }
    return out;
}

bool FindNewIds::decode(QByteArrayView bytes, qint64 base, qint64 last, std::vector<qint64> *out)
{
    out->clear();
    qint64 id = base;
    quint64 gap = 0;
    int bits = 0;
    for (const char c : bytes) {
        // Nine bytes make 63 bits; a tenth would shift past what a gap can hold.
        if (bits > 56)
            return false;
        gap |= quint64(uchar(c) & 0x7f) << bits;
        bits += 7;
        if (uchar(c) & 0x80)
            continue;
        // Ascending: every id but the block's first lies beyond the one before.
        if ((gap == 0 && !out->empty()) || gap > quint64(last - id))
            return false;
        id += qint64(gap);
        out->push_back(id);
        gap = 0;
        bits = 0;
    }
    // Bits left over mean that the bytes ended in the middle of a number.
    return bits == 0;
}

FindNewIds::FindNewIds(Database &db, const FindIndex::Part &part, FindStreamError &error)
    : db_(db), shift_(part.shift),
      query_(db.prepare(("SELECT ids FROM " + FindIndex::table('n', part.id) + " WHERE block = ?1").constData())),
      error_(error)
{
    if (!query_.valid())
        error_.set(db_);
}

// A missing or damaged block is kept as an empty list, so it is queried once and its files count
// as not new. last_ may point into the map, because references to its elements survive a rehash.
const std::vector<qint64> &FindNewIds::ids(qint64 block)
{
    if (block == lastBlock_)
        return *last_;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        std::vector<qint64> found;
        if (query_.valid()) {
            query_.reset();
            query_.bind(1, block);
            const int rc = query_.step();
            if (rc == SQLITE_ROW) {
                const auto *data = static_cast<const char *>(sqlite3_column_blob(query_.handle(), 0));
                const QByteArrayView bytes(data, data ? sqlite3_column_bytes(query_.handle(), 0) : 0);
                if (!decode(bytes, firstId(block, shift_), lastId(block, shift_), &found)) {
                    found.clear();
                    error_.set(SQLITE_CORRUPT, QStringLiteral("the index's list of new files is damaged"));
                }
            } else if (rc != SQLITE_DONE) {
                error_.set(db_);
            }
            query_.reset();
        }
        it = blocks_.emplace(block, std::move(found)).first;
    }
    lastBlock_ = block;
    last_ = &it->second;
    // Descending questions start at the block's end.
    hint_ = last_->size();
    return *last_;
}

// Moves hint_ until in[hint_ - 1] is the largest id not above the one asked. With 3, 5 and 9 in
// the block, asking 9 leaves it at 3, a match; asking 6 lowers it to 2, where 5 is no match.
bool FindNewIds::contains(qint64 id)
{
    const std::vector<qint64> &in = ids(block(id, shift_));
    // The question went upwards past the hint, so the search restarts from the end.
    if (hint_ < in.size() && in[hint_] <= id)
        hint_ = in.size();
    // A few steps down from the last place, else a binary search below it.
    for (int steps = 0; steps < 8 && hint_ > 0 && in[hint_ - 1] > id; ++steps)
        --hint_;
    if (hint_ > 0 && in[hint_ - 1] > id)
        hint_ = std::size_t(std::upper_bound(in.begin(), in.begin() + qsizetype(hint_), id) - in.begin());
    return hint_ > 0 && in[hint_ - 1] == id;
}

namespace {
// SQLite hands the pointer back only when this type string matches the one given at binding, and
// it needs the string to stay in place, as a literal does.
constexpr const char *pointerType = "tarnwick-find-new-ids";
} // namespace

void FindNewIds::addFunction(sqlite3 *db)
{
    sqlite3_create_function_v2(
        db, "findnew", 2, SQLITE_UTF8, nullptr,
        [](sqlite3_context *context, int, sqlite3_value **values) {
            auto *ids = static_cast<FindNewIds *>(sqlite3_value_pointer(values[0], pointerType));
            if (!ids) {
                sqlite3_result_error(context, "findnew: no list of new files", -1);
                return;
            }
            sqlite3_result_int(context, ids->contains(sqlite3_value_int64(values[1])) ? 1 : 0);
        },
        nullptr, nullptr, nullptr);
}

void FindNewIds::bind(Statement &statement, int index)
{
    // Without a destructor SQLite does not own the object, which must outlive the binding.
    sqlite3_bind_pointer(statement.handle(), index, this, pointerType, nullptr);
}

FindNewIdsWriter::FindNewIdsWriter(Database &db, const FindIndex::Part &part)
    : shift_(part.shift), keys_(db, part, keysError_),
      put_(db.prepare(("INSERT OR REPLACE INTO " + FindIndex::table('n', part.id) + " (block, ids) VALUES (?1, ?2)")
                          .constData())),
      drop_(db.prepare(("DELETE FROM " + FindIndex::table('n', part.id) + " WHERE block = ?1").constData()))
{
}

bool FindNewIdsWriter::isValid() const
{
    // FindKeys has no validity test of its own; a failed prepare in its constructor shows up in
    // keysError_.
    return keysError_.code == 0 && put_.valid() && drop_.valid();
}

bool FindNewIdsWriter::flush()
{
    std::vector<qint64> ids;
    for (qint64 block : dirty_) {
        const qint64 first = FindNewIds::firstId(block, shift_);
        ids.clear();
        // forEach() bypasses the cache of find(), so it reads the keys as just flushed.
        if (!keys_.forEach(first, FindNewIds::lastId(block, shift_), [&](qint64 id, const FindKey &key) {
                if (key.fresh)
                    ids.push_back(id);
            }))
            return false;
        bool ok;
        // No row means no new files, which is how ids() reads it.
        if (ids.empty()) {
            drop_.bind(1, block);
            ok = drop_.run();
        } else {
            const QByteArray bytes = FindNewIds::encode(ids, first);
            put_.bind(1, block);
            sqlite3_bind_blob(put_.handle(), 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            ok = put_.run();
        }
        if (!ok)
            return false;
    }
    dirty_.clear();
    return true;
}

} // namespace tarnwick
