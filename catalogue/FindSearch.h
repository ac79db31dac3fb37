#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/FindQuery.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// A column the results may be sorted by instead of the Order; ties newest
// first, then by source, path and name.
enum class FindSort { None, Source, Category, Name, Date };

struct FindFilter {
    QString sourceName;     // empty: every source
    bool onlyNew = false;
    QDate from;             // invalid: no lower bound
    QDate to;               // invalid: no upper bound
    bool bestFirst = false; // else newest first
    FindSort sortBy = FindSort::None; // set: the Order gives way to it
    bool descending = false;
    QStringList leftOut;    // sources the search must not show (being cleaned)
    bool allLeftOut = false; // every source is being cleaned
};

// A file found: its position in the results of the run() that found it,
// and what the search that gave it out needs to read it (`part` and `id`
// are that search's own; callers only hand them back). row() takes any hit
// of the current run, in any order, as often as asked.
struct FindHit {
    qint64 position = -1;
    int part = -1;
    qint64 id = 0;
    friend bool operator==(const FindHit &, const FindHit &) = default;
};

// What the results show of a file, read from the tables.
struct FindRow {
    QString sourceName;
    QString categoryName; // the first category of the source with the path; empty when none
    QString pathName;
    QString fileName;
    QString date;         // the stored key text
    QString description;
    std::optional<int> seenInLastUpload;
    bool inTables = false; // false: the index still has a file the tables no longer have
};

// Searches the whole catalogue through its index: every source, or one.
// Newest first is the files by descending date; best matches first ranks
// the newest `rankedRows` matches by how often they hold the words (ties
// newest first) and lets any further matches follow newest first, so no
// search ranks more rows than that. A column order (FindFilter::sortBy)
// sorts every match. Results of any length cost the same memory.
// Failures: false or nullopt, with lastError() saying why.
class FindSearch {
public:
    static constexpr int rankedRows = 20000;

    virtual ~FindSearch() = default;

    // Opens the tables and the index.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;

    // A new search. An empty query (no word in the text) is no failure:
    // query().isEmpty() tells. False when the index could not be read.
    virtual bool run(const QString &text, const FindFilter &filter) = 0;
    virtual const FindQuery &query() const = 0;
    virtual const FindFilter &filter() const = 0;

    virtual std::optional<qint64> count() = 0;
    // The hits at positions first, first + 1, ...: up to `n`, fewer at the end.
    virtual std::optional<std::vector<FindHit>> hits(qint64 first, int n) = 0;
    // nullopt when the hit is none of this run's.
    virtual std::optional<FindRow> row(const FindHit &hit) = 0;
    // The InterNet Address of a source, for the FTP command.
    virtual QString internetAddress(const QString &sourceName) = 0;

    virtual QString lastError() const = 0;
    // The last failure came from a damaged index file.
    virtual bool indexDamaged() const = 0;
    // The last search found the index empty while the tables are not (a
    // server's index table made anew), and searched the tables themselves.
    virtual bool indexBehind() const = 0;
};

// The search of the catalogue the aliases name (see openCatalogue()).
std::unique_ptr<FindSearch> newFindSearch(const Aliases &aliases);

} // namespace tarnwick
