// The table files' search: the streams each part of the index gives for a
// query, and their merge, newest first across the parts.
#include "catalogue/files/TableFilesFindSearch.h"

#include <algorithm>
#include <climits>

namespace tarnwick {

namespace {
constexpr qint64 noBound = LLONG_MAX;
} // namespace

std::unique_ptr<FindStream> TableFilesFindSearch::words(const Plan &plan, const QByteArray &match, bool onlyNew)
{
    const QByteArray name = "w" + QByteArray::number(plan.part.id);
    const QByteArray sql = "SELECT rowid" + QByteArray(filter_.bestFirst ? ", findrank(" + name + ")" : "")
        + " FROM " + FindIndex::table('w', plan.part.id) + " WHERE " + name
        + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3 ORDER BY rowid DESC";
    auto all = std::make_unique<FindFtsStream>(catalogue_.database(), sql, match, plan.low, plan.high,
                                               filter_.bestFirst, streamError_);
    if (!onlyNew || !plan.fresh)
        return all;
    return std::make_unique<FindFilteredStream>(
        std::move(all), [fresh = plan.fresh](qint64 id) { return fresh->contains(id); });
}

std::unique_ptr<FindStream> TableFilesFindSearch::names(const Plan &plan, unsigned subset)
{
    const QByteArray name = "t" + QByteArray::number(plan.part.id);
    const QByteArray sql = "SELECT rowid FROM " + FindIndex::table('t', plan.part.id) + " WHERE " + name
        + " MATCH ?1 AND rowid BETWEEN ?2 AND ?3 ORDER BY rowid DESC";
    auto candidates = std::make_unique<FindFtsStream>(catalogue_.database(), sql,
                                                      query_.namesMatch(subset), plan.low, plan.high,
                                                      false, streamError_);
    // The trigram table keeps no positions: a name with every trigram of a
    // part need not hold the part itself, so each candidate's name is read.
    QStringList parts;
    for (int term : query_.nameTerms())
        if (subset & (1u << term))
            parts << query_.terms()[std::size_t(term)].foldedPart;
    // The new mark is read there too: a few candidates are cheaper to look
    // up than to meet in the full-text table's long list of new files.
    const bool onlyNew = filter_.onlyNew;
    auto accept = [this, keys = plan.keys, parts, onlyNew](qint64 id) {
        const FindKey *key = keys->find(id);
        if (!key || (onlyNew && !key->fresh))
            return false;
        const QString folded = tokens_->foldedForNames(QString::fromUtf8(key->name));
        return std::all_of(parts.cbegin(), parts.cend(), [&](const QString &part) { return folded.contains(part); });
    };
    return std::make_unique<FindFilteredStream>(std::move(candidates), accept);
}

std::vector<std::unique_ptr<FindStream>> TableFilesFindSearch::nameStreams(const Plan &plan)
{
    const std::vector<int> nameTerms = query_.nameTerms();
    std::vector<std::unique_ptr<FindStream>> any;
    for (unsigned pick = 1; pick < (1u << nameTerms.size()); ++pick) {
        unsigned subset = 0;
        for (std::size_t i = 0; i < nameTerms.size(); ++i)
            if (pick & (1u << i))
                subset |= 1u << nameTerms[i];
        const QByteArray others = query_.wordsMatch(subset);
        std::unique_ptr<FindStream> inName = names(plan, subset);
        if (others.isEmpty())
            any.push_back(std::move(inName));
        else
            any.push_back(std::make_unique<FindBothStream>(std::move(inName), words(plan, others, false)));
    }
    return any;
}

bool TableFilesFindSearch::buildPlans()
{
    const auto parts = FindIndex::parts(catalogue_.database());
    if (!parts) {
        streamError_.set(catalogue_.database());
        failed();
        return false;
    }
    for (const FindIndex::Part &part : *parts) {
        if (filter_.allLeftOut || (!filter_.sourceName.isEmpty() && part.sourceName != filter_.sourceName)
            || filter_.leftOut.contains(part.sourceName))
            continue;
        Plan plan;
        plan.part = part;
        // Day 0 holds the files without a date: any bound, either one alone
        // too, leaves them out.
        const bool ranged = filter_.from.isValid() || filter_.to.isValid();
        const qint64 firstDay = filter_.from.isValid() ? std::max<qint64>(FindIndex::day(filter_.from), 1) : 1;
        plan.low = ranged ? FindIndex::firstId(firstDay, part.shift) : 0;
        plan.high = filter_.to.isValid() ? FindIndex::lastId(FindIndex::day(filter_.to), part.shift) : noBound;
        plan.match = query_.wordsMatch(0);
        plan.keys = std::make_shared<FindKeys>(catalogue_.database(), part, streamError_);
        if (filter_.onlyNew)
            plan.fresh = std::make_shared<FindNewIds>(catalogue_.database(), part, streamError_);
        plan.wordsOnly = query_.nameTerms().empty();
        if (plan.wordsOnly) {
            plan.stream = words(plan, plan.match, filter_.onlyNew);
        } else {
            // A term matches as a word or as a part of the name: each set of
            // terms found in the name is a query of its own.
            std::vector<std::unique_ptr<FindStream>> any = nameStreams(plan);
            any.insert(any.begin(), words(plan, plan.match, filter_.onlyNew));
            plan.stream = std::make_unique<FindAnyStream>(std::move(any));
        }
        plans_.push_back(std::move(plan));
    }
    return !failed();
}

bool TableFilesFindSearch::restartAfter(const std::optional<Anchor> &anchor)
{
    // Parts number their days' rows with ids of their own widths: the merge
    // goes by day, and within a day by part.
    const qint64 day = anchor ? anchor->id >> plans_[std::size_t(anchor->part)].part.shift : 0;
    for (int k = 0; k < int(plans_.size()); ++k) {
        const int shift = plans_[std::size_t(k)].part.shift;
        qint64 bound = noBound;
        if (anchor)
            bound = k == anchor->part ? anchor->id - 1
                : k < anchor->part   ? FindIndex::firstId(day, shift) - 1
                                     : FindIndex::lastId(day, shift);
        plans_[std::size_t(k)].stream->restart(bound);
    }
    return !failed();
}

std::optional<FindHit> TableFilesFindSearch::nextHit(double *score)
{
    int best = -1;
    qint64 bestDay = 0;
    for (int k = 0; k < int(plans_.size()); ++k) {
        const Plan &plan = plans_[std::size_t(k)];
        if (plan.stream->ended())
            continue;
        const qint64 day = plan.stream->id() >> plan.part.shift;
        if (best < 0 || day > bestDay) {
            best = k;
            bestDay = day;
        }
    }
    if (best < 0)
        return std::nullopt;
    FindStream &stream = *plans_[std::size_t(best)].stream;
    const FindHit hit{-1, best, stream.id()};
    if (score)
        *score = stream.score();
    stream.next();
    return hit;
}

} // namespace tarnwick
