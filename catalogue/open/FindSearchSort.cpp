// FindSearch's column orders on the table files: every match is read once,
// newest first, with the keys its order needs, then sorted; the pages are
// then read from that list, as with best matches first.
#include "catalogue/open/FindSearch.h"

#include <algorithm>
#include <tuple>

namespace tarnwick {

namespace {
struct Keyed {
    FindHit hit;
    qint64 day = 0; // 0: no date
    QString source;
    QString path;
    QString name;
    QString category;
};

int compare(const QString &a, const QString &b)
{
    return a.compare(b);
}

// The order the server gives: the column, then newest first, source, path, name.
bool before(const Keyed &a, const Keyed &b, FindSort sort, bool descending)
{
    int primary = 0;
    switch (sort) {
    case FindSort::Source:
        primary = compare(a.source, b.source);
        break;
    case FindSort::Category:
        primary = compare(a.category, b.category);
        break;
    case FindSort::Name:
        primary = compare(a.name, b.name);
        break;
    case FindSort::Date:
        primary = a.day < b.day ? -1 : a.day > b.day ? 1 : 0;
        break;
    case FindSort::None:
        break;
    }
    if (primary != 0)
        return descending ? primary > 0 : primary < 0;
    if (sort != FindSort::Date && a.day != b.day)
        return a.day > b.day;
    if (const int c = compare(a.source, b.source))
        return c < 0;
    if (const int c = compare(a.path, b.path))
        return c < 0;
    return compare(a.name, b.name) < 0;
}
} // namespace

bool FindSearch::sortAll()
{
    if (ranked_)
        return true;
    if (!restartAfter(std::nullopt))
        return false;
    std::vector<Keyed> all;
    std::vector<Statement> keys(plans_.size());
    Database &db = catalogue_.database();
    while (const std::optional<FindHit> hit = nextHit()) {
        const FindIndex::Part &part = plans_[std::size_t(hit->part)].part;
        Statement &key = keys[std::size_t(hit->part)];
        if (!key.valid())
            key = db.prepare(("SELECT d.name, p.path FROM " + FindIndex::table('d', part.id)
                              + " AS d JOIN find.paths AS p ON p.id = d.path WHERE d.id = ?1")
                                 .constData());
        key.reset();
        key.bind(1, hit->id);
        Keyed k;
        k.hit = *hit;
        k.day = hit->id >> part.shift;
        k.source = part.sourceName;
        // A file the index has lost meanwhile sorts with empty keys.
        if (key.step() == SQLITE_ROW) {
            k.name = key.text(0);
            k.path = key.text(1);
        }
        key.reset();
        if (filter_.sortBy == FindSort::Category)
            k.category = categoryOf(k.source, k.path);
        all.push_back(std::move(k));
    }
    if (failed())
        return false;
    const FindSort sort = filter_.sortBy;
    const bool descending = filter_.descending;
    std::stable_sort(all.begin(), all.end(),
                     [sort, descending](const Keyed &a, const Keyed &b) { return before(a, b, sort, descending); });
    ranked_.emplace();
    ranked_->reserve(all.size());
    for (const Keyed &k : all)
        ranked_->push_back(k.hit);
    return true;
}

} // namespace tarnwick
