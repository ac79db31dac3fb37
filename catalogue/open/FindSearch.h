#pragma once

#include "catalogue/files/Catalogue.h"
#include "catalogue/files/FindIndex.h"
#include "catalogue/files/FindNewIds.h"
#include "catalogue/FindQuery.h"
#include "catalogue/files/FindStreams.h"

#include <QDate>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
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

// A file found: its part of the index and its row id there.
struct FindHit {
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

// Searches the whole catalogue through the index: every source's part, or
// one. Newest first is the parts' rows merged by descending id; best matches
// first ranks the newest `rankedRows` matches by how often they hold the
// words (FindTokens' "findrank", ties newest first) and lets
// any further matches follow newest first, so no search ranks more rows than
// that. Rows are read in windows from known places (anchors), so results of
// any length cost the same memory. A catalogue on a server is searched there
// (PgFindSearch), with the same query.
class PgFindSearch;

class FindSearch {
public:
    static constexpr int rankedRows = 20000;

    explicit FindSearch(const Aliases &aliases);
    ~FindSearch();
    FindSearch(const FindSearch &) = delete;
    FindSearch &operator=(const FindSearch &) = delete;

    // Opens the tables and the index. False with lastError().
    bool open();
    bool isOpen() const { return open_; }

    // A new search. An empty query (no word in the text) is no failure:
    // query().isEmpty() tells. False when the index could not be read.
    bool run(const QString &text, const FindFilter &filter);
    const FindQuery &query() const { return query_; }
    const FindFilter &filter() const { return filter_; }

    std::optional<qint64> count();
    // The hits at positions first, first + 1, ...: up to `n`, fewer at the end.
    std::optional<std::vector<FindHit>> hits(qint64 first, int n);
    std::optional<FindRow> row(const FindHit &hit);
    // The InterNet Address of a source, for the FTP command.
    QString internetAddress(const QString &sourceName);

    QString lastError() const { return error_; }
    // The last failure came from a damaged index file.
    bool indexDamaged() const;
    // The last search found the index empty while the tables are not (a
    // server's index table made anew), and searched the tables themselves.
    bool indexBehind() const;

    int anchorCount() const { return int(anchors_.size()); }
    // For tests: on a server, fewer matches than this are sorted and more
    // are read in date order; both must give the same list.
    void setServerSortBelow(int matches);

private:
    struct Plan {
        FindIndex::Part part;
        std::unique_ptr<FindStream> stream;
        bool wordsOnly = false;
        QByteArray match; // every term as words
        std::shared_ptr<FindNewIds> fresh; // with "only new"
        qint64 low = 0;
        qint64 high = 0;
    };
    struct Anchor {
        int part;
        qint64 id;
    };
    std::unique_ptr<FindStream> words(const Plan &plan, const QByteArray &match, bool onlyNew);
    std::unique_ptr<FindStream> names(const Plan &plan, unsigned subset);
    // A stream a set of the terms found in the name, the others as words.
    std::vector<std::unique_ptr<FindStream>> nameStreams(const Plan &plan);
    std::optional<qint64> wordsCount(const Plan &plan);
    std::optional<qint64> vocabularyCount(const Plan &plan, const QString &word);
    bool buildPlans();
    bool restartAfter(const std::optional<Anchor> &anchor);
    std::optional<FindHit> nextHit(double *score = nullptr);
    bool rank();
    // Every match, in the column order the filter asks for.
    bool sortAll();
    void noteAnchor(qint64 position, const FindHit &hit);
    std::optional<std::vector<FindHit>> newest(qint64 first, int n);
    bool failed();
    template <class T>
    std::optional<T> serverAnswer(std::optional<T> answer);
    QString categoryOf(const QString &sourceName, const QString &pathName);

    Catalogue catalogue_;
    std::unique_ptr<PgFindSearch> server_; // a catalogue on a server: it searches
    Database wordsOnly_; // the tokenizers' connection then
    bool open_ = false;
    std::unique_ptr<FindTokens> tokens_;
    FindQuery query_;
    FindFilter filter_;
    std::vector<Plan> plans_;
    std::unordered_map<qint64, Statement> keyQueries_; // of each part, for row()
    Statement fileQuery_;
    FindStreamError streamError_;
    std::map<qint64, Anchor> anchors_; // position of a hit -> the hit
    std::optional<std::vector<FindHit>> ranked_; // best first, or sorted by a column
    std::optional<qint64> count_;
    std::unordered_map<QString, std::map<QString, QString>> categories_; // source -> path -> name
    QString error_;
    int errorCode_ = 0;
};

} // namespace tarnwick
