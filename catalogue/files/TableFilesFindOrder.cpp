// The table files' search in its orders: newest first, read in windows from
// anchors; best first, the newest matches ranked; by a column, every match
// read once with the keys its order needs, then sorted.
#include "catalogue/files/TableFilesFindSearch.h"

#include <algorithm>

namespace tarnwick {

namespace {
constexpr std::size_t maxAnchors = 4096;
constexpr qint64 anchorSpacing = 1024;
} // namespace

// Anchors map a position in newest-first order to the hit found there, so a later read can resume
// right after it instead of at the first match.
void TableFilesFindSearch::noteAnchor(qint64 position, const FindHit &hit)
{
    anchors_[position] = Anchor{hit.part, hit.id};
    if (anchors_.size() <= maxAnchors)
        return;
    // Thinned to every other one: far jumps then walk a little further.
    bool drop = false;
    // The 4097th anchor sets this off: the entries at even places stay, about 2049 of them. The
    // anchor just noted is spared even when its turn is to go, so the next window can still start
    // from it.
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        it = drop && it->first != position ? anchors_.erase(it) : std::next(it);
        drop = !drop;
    }
}

std::optional<std::vector<FindHit>> TableFilesFindSearch::newest(qint64 first, int n)
{
    std::optional<Anchor> from;
    qint64 position = -1;
    // Finds the last anchor before first, never one at first itself, because reading resumes after
    // the anchor and would miss that row. With anchors at 1023 and 2047, first = 3000 resumes at
    // 2048 and skips 952 hits. With no anchor before it, position stays -1 and the walk starts at
    // the newest match.
    if (auto it = anchors_.upper_bound(first - 1); it != anchors_.begin()) {
        --it;
        position = it->first;
        from = it->second;
    }
    if (!restartAfter(from))
        return std::nullopt;
    std::vector<FindHit> found;
    while (int(found.size()) < n) {
        const std::optional<FindHit> hit = nextHit();
        if (!hit)
            break;
        ++position;
        if (position >= first)
            found.push_back(FindHit{position, hit->part, hit->id});
        else if ((position + 1) % anchorSpacing == 0)
            noteAnchor(position, *hit);
    }
    // nextHit() gives nothing both at the end and on an error; only failed() tells a short window
    // from a broken read.
    if (failed())
        return std::nullopt;
    // Reading on is cheap: a window of rows 0 to 49 leaves an anchor at 49, from which a call with
    // first = 50 starts.
    if (!found.empty())
        noteAnchor(position, found.back());
    return found;
}

// Only the newest rankedRows matches compete, so an older match beyond them is left out however
// good its score.
bool TableFilesFindSearch::rank()
{
    if (ranked_)
        return true;
    if (!restartAfter(std::nullopt))
        return false;
    struct Scored {
        FindHit hit;
        double score;
    };
    std::vector<Scored> scored;
    while (int(scored.size()) < rankedRows) {
        double score = 0;
        const std::optional<FindHit> hit = nextHit(&score);
        if (!hit)
            break;
        scored.push_back({*hit, score});
    }
    if (failed())
        return false;
    // Must come before the sort, while the last element is still the hit at position size - 1 in
    // newest-first order.
    if (!scored.empty())
        noteAnchor(qint64(scored.size()) - 1, scored.back().hit);
    // Lower scores come first, and equal ones stay newest first: scores 3, 1, 3 give the hits 1,
    // 0, 2.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored &a, const Scored &b) { return a.score < b.score; });
    // Set only after a complete read, so a failed call leaves it empty and the next one tries
    // again.
    ranked_.emplace();
    ranked_->reserve(scored.size());
    for (const Scored &s : scored)
        ranked_->push_back(FindHit{qint64(ranked_->size()), s.hit.part, s.hit.id});
    return true;
}

namespace {
struct Keyed {
    FindHit hit;
    qint64 day = 0; // 0: no date
    QString source;
    QString path;
    QString name;
    QString category;
};

// Compares by UTF-16 code unit, with case and without locale: "Z" comes before "a".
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
    // Descending turns round the column alone; the tie-breaks below keep their direction.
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

// Shares ranked_ with rank(): whichever fills it first sets the order for as long as it is kept.
// Unlike there, no limit applies, so every match is held in memory.
bool TableFilesFindSearch::sortAll()
{
    if (ranked_)
        return true;
    if (!restartAfter(std::nullopt))
        return false;
    std::vector<Keyed> all;
    while (const std::optional<FindHit> hit = nextHit()) {
        const Plan &plan = plans_[std::size_t(hit->part)];
        Keyed k;
        k.hit = *hit;
        // The bits of the id above the part's shift are the day.
        k.day = hit->id >> plan.part.shift;
        k.source = plan.part.sourceName;
        // A file the index has lost meanwhile sorts with empty keys.
        if (const FindKey *key = plan.keys->find(hit->id)) {
            k.name = QString::fromUtf8(key->name);
            k.path = pathOf(plan.part.id, key->path).value_or(QString());
        }
        // Needs k.path, so it follows the key lookup; done for this order only, as no other
        // compares categories.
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
        ranked_->push_back(FindHit{qint64(ranked_->size()), k.hit.part, k.hit.id});
    return true;
}

} // namespace tarnwick
