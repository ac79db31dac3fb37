/*
 * Packs the keys of a part's files into one blob a block, and looks up, walks, adds to and
 * re-marks them. An id is the block number shifted left by bits_ plus the key's place, so both
 * classes rely on blocks being filled without gaps. FindKeys reads what is in the table: find()
 * unpacks single keys from cached blocks, while forEach() and lastOfDay() query anew.
 * FindKeysWriter keeps the blocks it loads decoded in memory, and a FindKeys sees its changes only
 * after flush(), in blocks it has not cached yet.
 */
#include "catalogue/files/FindKeys.h"

namespace tarnwick {

namespace {
// At most 32 keys a block, so up to 8192 ids are cached; a full cache is emptied as a whole.
constexpr std::size_t cachedBlocks = 256;

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes AC 02, and 0
// takes one byte.
void putNumber(QByteArray &out, quint64 value)
{
    while (value >= 0x80) {
        out += char(0x80 | (value & 0x7f));
        value >>= 7;
    }
    out += char(value);
}

// Takes at most nine bytes, 63 bits, so the value fits a qint64 without turning negative. Fails
// when the bytes run out or the ninth still announces another; `at` may have moved by then.
bool takeNumber(QByteArrayView bytes, qsizetype &at, quint64 *value)
{
    *value = 0;
    for (int bits = 0; bits <= 56; bits += 7) {
        if (at >= bytes.size())
            return false;
        const auto c = uchar(bytes[at++]);
        *value |= quint64(c & 0x7f) << bits;
        if (!(c & 0x80))
            return true;
    }
    return false;
}

bool takeText(QByteArrayView bytes, qsizetype &at, QByteArray *text)
{
    quint64 size = 0;
    // The size is compared unsigned, before the cast to qsizetype, so a huge one from damaged
    // bytes cannot wrap to a small or negative length.
    if (!takeNumber(bytes, at, &size) || size > quint64(bytes.size() - at))
        return false;
    *text = bytes.sliced(at, qsizetype(size)).toByteArray();
    at += qsizetype(size);
    return true;
}

// SQLite gives a null pointer for an empty blob, which becomes an empty view. The view points into
// the statement's row and dies with its next step or reset.
QByteArrayView blobOf(const Statement &query, int column)
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(query.handle(), column));
    return QByteArrayView(data, data ? sqlite3_column_bytes(query.handle(), column) : 0);
}

QByteArray sql(const char *head, const FindIndex::Part &part, const char *tail)
{
    return head + FindIndex::table('d', part.id) + tail;
}

// Reads the key at `at` into `key` (or only steps over it when null).
bool takeKey(QByteArrayView bytes, qsizetype &at, FindKey *key)
{
    quint64 head = 0;
    if (!takeNumber(bytes, at, &head))
        return false;
    QByteArray date, name;
    // encode() sets the date bit only for a date that has text, so a set bit with an empty date is
    // damage.
    if ((head & 1) && (!takeText(bytes, at, &date) || date.isEmpty()))
        return false;
    if (!takeText(bytes, at, &name))
        return false;
    if (key)
        *key = FindKey{qint64(head >> 2), std::move(name), std::move(date), (head & 2) != 0};
    return true;
}
} // namespace

// A key is its head number, the date if there is one, then the name, each text after its length.
// Path 5, fresh and without a date gives the head 5 * 4 + 2 = 22; paths up to 31 fit in one byte.
QByteArray FindKeys::encode(const std::vector<FindKey> &keys)
{
    QByteArray out;
    out.reserve(qsizetype(keys.size()) * 16);
    for (const FindKey &key : keys) {
        // The marks in the lowest bits: changing one never moves a byte.
        putNumber(out, quint64(key.path) << 2 | quint64(key.fresh) << 1 | quint64(!key.date.isEmpty()));
        if (!key.date.isEmpty()) {
            putNumber(out, quint64(key.date.size()));
            out += key.date;
        }
        putNumber(out, quint64(key.name.size()));
        out += key.name;
    }
    return out;
}

// No bytes are a valid, empty list. On failure `out` may hold the keys before the damage, which
// the callers drop.
bool FindKeys::decode(QByteArrayView bytes, int capacity, std::vector<FindKey> *out)
{
    out->clear();
    qsizetype at = 0;
    while (at < bytes.size()) {
        FindKey key;
        // A key beyond the capacity would get an id that belongs to the next block.
        if (int(out->size()) >= capacity || !takeKey(bytes, at, &key))
            return false;
        out->push_back(std::move(key));
    }
    return true;
}

FindKeys::FindKeys(Database &db, const FindIndex::Part &part, FindStreamError &error)
    : db_(db), shift_(part.shift), bits_(blockBits(part.shift)),
      block_(db.prepare(sql("SELECT keys FROM ", part, " WHERE block = ?1").constData())),
      range_(db.prepare(sql("SELECT block, keys FROM ", part, " WHERE block BETWEEN ?1 AND ?2 ORDER BY block")
                            .constData())),
      last_(db.prepare(
          sql("SELECT block, keys FROM ", part, " WHERE block BETWEEN ?1 AND ?2 ORDER BY block DESC LIMIT 1")
              .constData())),
      error_(error)
{
    if (!block_.valid() || !range_.valid() || !last_.valid())
        error_.set(db_);
}

// For range_ and last_, which select the keys as column 1; block_ has them in column 0.
bool FindKeys::read(Statement &query, std::vector<FindKey> *keys)
{
    if (decode(blobOf(query, 1), 1 << bits_, keys))
        return true;
    error_.set(SQLITE_CORRUPT, QStringLiteral("the index's keys of the files are damaged"));
    return false;
}

// A block that is missing or damaged is cached without starts, so asking for its ids again neither
// queries nor sets the error until the cache is emptied.
const FindKey *FindKeys::find(qint64 id)
{
    const qint64 block = id >> bits_;
    auto it = cache_.find(block);
    if (it == cache_.end()) {
        if (!block_.valid())
            return nullptr;
        Block read;
        block_.reset();
        block_.bind(1, block);
        const int rc = block_.step();
        if (rc == SQLITE_ROW) {
            // Copied, because the reset below ends the life of the statement's blob.
            read.bytes = blobOf(block_, 0).toByteArray();
            qsizetype at = 0;
            while (at < read.bytes.size()) {
                read.starts.push_back(at);
                // The block is stepped through to its end before a key of it is handed out, so
                // damage late in it withholds the earlier keys too.
                if (int(read.starts.size()) > 1 << bits_ || !takeKey(read.bytes, at, nullptr)) {
                    read.starts.clear();
                    error_.set(SQLITE_CORRUPT, QStringLiteral("the index's keys of the files are damaged"));
                    break;
                }
            }
        } else if (rc != SQLITE_DONE) {
            error_.set(db_);
        }
        block_.reset();
        if (cache_.size() >= cachedBlocks)
            cache_.clear();
        it = cache_.emplace(block, std::move(read)).first;
    }
    const qint64 offset = id - (block << bits_);
    const Block &in = it->second;
    if (offset >= qint64(in.starts.size()))
        return nullptr;
    qsizetype at = in.starts[std::size_t(offset)];
    return takeKey(in.bytes, at, &found_) ? &found_ : nullptr;
}

// Blocks are decoded whole and the ids outside the range dropped at both ends. `each` must not
// call forEach() on the same object, as both would step range_. Keys handed over before an error
// are not taken back.
bool FindKeys::forEach(qint64 first, qint64 last, const std::function<void(qint64, const FindKey &)> &each)
{
    if (!range_.valid())
        return false;
    range_.reset();
    range_.bind(1, first >> bits_).bind(2, last >> bits_);
    std::vector<FindKey> keys;
    int rc;
    while ((rc = range_.step()) == SQLITE_ROW) {
        if (!read(range_, &keys)) {
            range_.reset();
            return false;
        }
        const qint64 start = range_.integer(0) << bits_;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (const qint64 id = start + qint64(i); id >= first && id <= last)
                each(id, keys[i]);
    }
    range_.reset();
    if (rc != SQLITE_DONE)
        error_.set(db_);
    return rc == SQLITE_DONE;
}

// Without gaps, the day's highest block and its number of keys give the answer: with 5 bits, block
// 66 holding 3 keys ends at 2112 + 3 - 1 = 2114.
std::optional<qint64> FindKeys::lastOfDay(qint64 day)
{
    if (!last_.valid())
        return std::nullopt;
    last_.reset();
    last_.bind(1, FindIndex::firstId(day, shift_) >> bits_).bind(2, FindIndex::lastId(day, shift_) >> bits_);
    const int rc = last_.step();
    std::optional<qint64> found;
    std::vector<FindKey> keys;
    // When the row is there but its keys are damaged, no branch sets found; read() has set the
    // error already.
    if (rc == SQLITE_DONE)
        found = -1;
    else if (rc == SQLITE_ROW && read(last_, &keys))
        found = (last_.integer(0) << bits_) + qint64(keys.size()) - 1;
    else if (rc != SQLITE_ROW)
        error_.set(db_);
    last_.reset();
    return found;
}

FindKeysWriter::FindKeysWriter(Database &db, const FindIndex::Part &part)
    : db_(db), shift_(part.shift), bits_(FindKeys::blockBits(part.shift)),
      get_(db.prepare(sql("SELECT keys FROM ", part, " WHERE block = ?1").constData())),
      last_(db.prepare(sql("SELECT max(block) FROM ", part, " WHERE block BETWEEN ?1 AND ?2").constData())),
      put_(db.prepare(sql("INSERT OR REPLACE INTO ", part, " (block, keys) VALUES (?1, ?2)").constData()))
{
}

bool FindKeysWriter::isValid() const
{
    return get_.valid() && last_.valid() && put_.valid();
}

// A block without a row loads as empty. Whatever is loaded counts as dirty and is written by
// flush(), even if it was only looked at. The pointer survives the loading of other blocks, as map
// nodes stay in place, but not flush().
std::vector<FindKey> *FindKeysWriter::load(qint64 block)
{
    auto it = dirty_.find(block);
    if (it != dirty_.end())
        return &it->second;
    std::vector<FindKey> keys;
    get_.reset();
    get_.bind(1, block);
    const int rc = get_.step();
    const bool ok = rc == SQLITE_DONE
        || (rc == SQLITE_ROW && FindKeys::decode(blobOf(get_, 0), 1 << bits_, &keys));
    get_.reset();
    if (rc == SQLITE_ROW && !ok)
        damaged_ = true;
    return ok ? &dirty_.emplace(block, std::move(keys)).first->second : nullptr;
}

std::optional<qint64> FindKeysWriter::nextId(qint64 day)
{
    const qint64 firstBlock = FindIndex::firstId(day, shift_) >> bits_;
    const qint64 lastBlock = FindIndex::lastId(day, shift_) >> bits_;
    last_.reset();
    last_.bind(1, firstBlock).bind(2, lastBlock);
    // max() gives a row even when no block matches, with null in it.
    if (last_.step() != SQLITE_ROW)
        return std::nullopt;
    qint64 block = last_.isNull(0) ? -1 : last_.integer(0);
    last_.reset();
    // Blocks not yet flushed are unknown to the table. The entry before upper_bound is the highest
    // dirty block up to the day's end, and counts if it is not from an earlier day.
    if (auto it = dirty_.upper_bound(lastBlock); it != dirty_.begin() && (--it)->first >= firstBlock)
        block = std::max(block, it->first);
    if (block < 0)
        return FindIndex::firstId(day, shift_);
    const std::vector<FindKey> *keys = load(block);
    if (!keys)
        return std::nullopt;
    const qint64 id = (block << bits_) + qint64(keys->size());
    // A full block leads to the first id of the next one, which is right until that lies past the
    // day; a full day is not marked as damage.
    if (id > FindIndex::lastId(day, shift_))
        return std::nullopt;
    return id;
}

bool FindKeysWriter::add(qint64 id, FindKey key)
{
    std::vector<FindKey> *keys = load(id >> bits_);
    if (!keys)
        return false;
    // The key's place becomes its id, so another id would shift the keys: with 5 bits, block 2
    // holding 3 keys takes only 64 + 3 = 67.
    if (((id >> bits_) << bits_) + qint64(keys->size()) != id) {
        damaged_ = true;
        return false;
    }
    keys->push_back(std::move(key));
    return true;
}

bool FindKeysWriter::setFresh(qint64 id, bool fresh)
{
    std::vector<FindKey> *keys = load(id >> bits_);
    const qint64 offset = id - ((id >> bits_) << bits_);
    if (!keys)
        return false;
    if (offset >= qint64(keys->size())) {
        damaged_ = true;
        return false;
    }
    (*keys)[std::size_t(offset)].fresh = fresh;
    return true;
}

bool FindKeysWriter::flush()
{
    for (const auto &[block, keys] : dirty_) {
        const QByteArray bytes = FindKeys::encode(keys);
        put_.bind(1, block);
        // SQLite makes its own copy, since `bytes` ends with this turn of the loop.
        sqlite3_bind_blob(put_.handle(), 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        if (!put_.run())
            return false;
    }
    // Reached only when each block was written; after a failure they stay in memory.
    dirty_.clear();
    return true;
}

} // namespace tarnwick
