/*
 * Loads a part's folder paths and keys and sorts the keys into one order for a merge. The paths
 * are sorted first and each is replaced by its rank, so rows compare paths as plain integers. Date
 * texts and names go end to end into a shared buffer that the rows address by offset and size.
 * fileAgainst() compares in the same three steps as the sort, so a caller can walk both sides
 * together.
 */
#include "catalogue/files/FindKeyOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace tarnwick {

namespace {
// memcmp compares unsigned bytes; when one text begins the other, the shorter comes first, so "ab"
// sorts before "abc". An empty view may hold a null pointer, hence no memcmp for zero bytes.
int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common > 0 ? std::memcmp(a.data(), b.data(), std::size_t(common)) : 0;
    return c != 0 ? c : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
} // namespace

std::optional<FindKeyOrder> FindKeyOrder::read(Database &db, const FindIndex::Part &part, FindStreamError &error)
{
    FindKeyOrder order;
    Statement paths = db.prepare("SELECT n, path FROM find.paths WHERE part = ?1");
    if (!paths.valid()) {
        error.set(db);
        return std::nullopt;
    }
    paths.bind(1, part.id);
    std::vector<std::pair<QByteArray, qint64>> all;
    int rc;
    while ((rc = paths.step()) == SQLITE_ROW)
        all.emplace_back(columnBytes(paths, 1), paths.integer(0));
    if (rc != SQLITE_DONE) {
        error.set(db);
        return std::nullopt;
    }
    std::sort(all.begin(), all.end(),
              [](const auto &a, const auto &b) { return compareBytes(a.first, b.first) < 0; });
    std::unordered_map<qint64, quint32> rank;
    for (const auto &[text, id] : all) {
        rank.emplace(id, quint32(order.paths_.size()));
        order.paths_.push_back(text);
    }

    FindKeys keys(db, part, error);
    qint64 lastDay = -1;
    QByteArray dayText;
    bool known = true;
    const bool read = keys.forEach(0, LLONG_MAX, [&](qint64 id, const FindKey &key) {
        const auto path = rank.find(key.path);
        if (path == rank.end()) {
            // The callback cannot stop forEach(), so the flag is checked after the walk.
            known = false;
            return;
        }
        // Ids arrive ascending, so a day's ids are adjacent and its text is made once.
        const qint64 day = id >> part.shift;
        if (day != lastDay) {
            lastDay = day;
            dayText = FindIndex::dateKey(day).toLatin1();
        }
        const QByteArray &date = key.date.isEmpty() ? dayText : key.date;
        // The offset is taken before the appends. With 100 bytes in text_, a 10-byte date lies at
        // 100 and the name at 110.
        order.rows_.push_back(
            Row{id, order.text_.size(), path->second, quint32(key.name.size()), quint32(date.size()), key.fresh});
        order.text_ += date;
        order.text_ += key.name;
    });
    if (!read)
        return std::nullopt;
    if (!known) {
        error.set(SQLITE_CORRUPT, QStringLiteral("the index names a folder it does not have"));
        return std::nullopt;
    }
    std::sort(order.rows_.begin(), order.rows_.end(), [&order](const Row &a, const Row &b) {
        if (a.path != b.path)
            return a.path < b.path;
        if (const int c = compareBytes(order.date(a), order.date(b)))
            return c < 0;
        return compareBytes(order.name(a), order.name(b)) < 0;
    });
    return order;
}

int FindKeyOrder::fileAgainst(std::size_t i, QByteArrayView path, QByteArrayView date, QByteArrayView name) const
{
    const Row &row = rows_[i];
    if (const int c = compareBytes(path, paths_[row.path]))
        return c;
    if (const int c = compareBytes(date, this->date(row)))
        return c;
    return compareBytes(name, this->name(row));
}

} // namespace tarnwick
