/*
 * Times searches over a catalogue that is already built and prints them as tables.
 * printSearchTimings() takes a fixed list of queries, first over all files and over new ones only,
 * then with the best matches first. For each line timeSearch() repeats the search on one search
 * object and hands back medians. A failed search ends the printing with false, after the earlier
 * lines are already out.
 */
#include "FindTimings.h"

#include "FindCorpus.h"

#include "catalogue/FindSearch.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tarnwick::bench {

namespace {
constexpr int firstPage = 200;
constexpr int repeats = 5;

struct Timing {
    double firstPageMs = 0;
    qint64 matches = 0;
    double countMs = 0;
};

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The middle of five sorted values is index 2, so one slow run, such as a cold first one, does
    // not shift the result. The list must not be empty.
    return v[v.size() / 2];
}

// The window's work for a search: run, the first page of hits with their
// rows, and separately the count; medians of `repeats`. Matches -1: failed.
Timing timeSearch(const Aliases &aliases, const QString &text, const FindFilter &filter)
{
    // Made once, outside the timers, and used again for every repeat.
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(aliases);
    FindSearch &search = *searchMade;
    std::vector<double> pages, counts;
    Timing t;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer page;
        page.start();
        if (!search.run(text, filter))
            return {-1, -1, -1};
        const auto hits = search.hits(0, firstPage);
        if (!hits)
            return {-1, -1, -1};
        // The rows are read only for the time it takes; their contents are dropped.
        for (const FindHit &hit : *hits)
            search.row(hit);
        pages.push_back(milliseconds(page));
        // A second timer, started after the page's time is taken, keeps the count out of the first
        // page figure.
        QElapsedTimer count;
        count.start();
        t.matches = search.count().value_or(-1);
        counts.push_back(milliseconds(count));
    }
    t.firstPageMs = median(pages);
    t.countMs = median(counts);
    return t;
}
} // namespace

bool printSearchTimings(const Aliases &aliases)
{
    struct Query {
        const char *label;
        QString text;
    };
    // The queries run from a word of rank 15000 to the one of rank 1. "brun17" is no whole word
    // but lies inside file names such as vbrun174.zip.
    const std::vector<Query> queries = {
        {"rare word", FindCorpus::rareWord()},
        {"common word", QStringLiteral("windows")},
        {"two-word phrase", QStringLiteral("\"screen saver\"")},
        {"prefix", QStringLiteral("scr*")},
        {"broad prefix", QStringLiteral("ka*")},
        {"name part", QStringLiteral("brun17")},
        {"commonest word", QStringLiteral("and")},
    };
    std::printf("%-16s %-10s %12s %14s %12s\n", "query", "filter", "matches", "first page ms", "count ms");
    for (const Query &q : queries) {
        // Each query makes two lines, first over all files and then over new ones only.
        for (int onlyNew = 0; onlyNew < 2; ++onlyNew) {
            FindFilter filter;
            filter.onlyNew = onlyNew;
            const Timing t = timeSearch(aliases, q.text, filter);
            if (t.matches < 0) {
                std::fprintf(stderr, "the search for %s failed\n", qPrintable(q.text));
                return false;
            }
            std::printf("%-16s %-10s %12lld %14.1f %12.1f\n", q.label, onlyNew ? "only new" : "all", t.matches,
                        t.firstPageMs, t.countMs);
            std::fflush(stdout);
        }
    }
    // The same queries again in ranked order. The count is timed here too, but only the number of
    // matches and the first page are printed.
    FindFilter best;
    best.bestFirst = true;
    std::printf("best matches first (ranks the newest %d matches):\n", FindSearch::rankedRows);
    for (const Query &q : queries) {
        const Timing t = timeSearch(aliases, q.text, best);
        if (t.matches < 0) {
            std::fprintf(stderr, "the search for %s failed\n", qPrintable(q.text));
            return false;
        }
        std::printf("%-16s %-10s %12lld %14.1f\n", q.label, "best", t.matches, t.firstPageMs);
        std::fflush(stdout);
    }
    return true;
}

} // namespace tarnwick::bench
