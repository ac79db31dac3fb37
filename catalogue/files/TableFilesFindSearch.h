#pragma once

#include "catalogue/FindSearch.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FindIndex.h"
#include "catalogue/files/FindKeys.h"
#include "catalogue/files/FindNewIds.h"
#include "catalogue/files/FindStreams.h"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The search over the table files' index (FindIndex): each source's part is
// a stream of row ids, newest first, and the parts are merged by day. Rows
// are read in windows from known places (anchors), so results of any length
// cost the same memory. A hit's part is the index of its plan in the
// current run, its id the row id in that part.
class TableFilesFindSearch final : public FindSearch {
public:
    explicit TableFilesFindSearch(const Aliases &aliases);
    ~TableFilesFindSearch() override;

    bool open() override;
    bool isOpen() const override { return open_; }
    bool run(const QString &text, const FindFilter &filter) override;
    const FindQuery &query() const override { return query_; }
    const FindFilter &filter() const override { return filter_; }
    std::optional<qint64> count() override;
    std::optional<std::vector<FindHit>> hits(qint64 first, int n) override;
    std::optional<FindRow> row(const FindHit &hit) override;
    QString internetAddress(const QString &sourceName) override;
    QString lastError() const override { return error_; }
    bool indexDamaged() const override;
    bool indexBehind() const override { return false; }

    // For tests: how many places the windows may start from.
    int anchorCount() const { return int(anchors_.size()); }

private:
    struct Plan {
        FindIndex::Part part;
        std::unique_ptr<FindStream> stream;
        bool wordsOnly = false;
        QByteArray match; // every term as words
        std::shared_ptr<FindNewIds> fresh; // with "only new"
        std::shared_ptr<FindKeys> keys;
        qint64 low = 0;
        qint64 high = 0;
    };
    struct Anchor {
        int part;
        qint64 id;
    };

    // Planning: the streams of each part (TableFilesFindPlans.cpp).
    std::unique_ptr<FindStream> words(const Plan &plan, const QByteArray &match, bool onlyNew);
    std::unique_ptr<FindStream> names(const Plan &plan, unsigned subset);
    // A stream a set of the terms found in the name, the others as words.
    std::vector<std::unique_ptr<FindStream>> nameStreams(const Plan &plan);
    bool buildPlans();
    bool restartAfter(const std::optional<Anchor> &anchor);
    // The next hit of the merge; its position is the caller's to set.
    std::optional<FindHit> nextHit(double *score = nullptr);

    // Orders: newest first from anchors, best first, by a column (TableFilesFindOrder.cpp).
    void noteAnchor(qint64 position, const FindHit &hit);
    std::optional<std::vector<FindHit>> newest(qint64 first, int n);
    bool rank();
    // Every match, in the column order the filter asks for.
    bool sortAll();

    // Counting (TableFilesFindSearch.cpp).
    std::optional<qint64> wordsCount(const Plan &plan);
    std::optional<qint64> vocabularyCount(const Plan &plan, const QString &word);
    bool failed();

    // Reading the rows (TableFilesFindRows.cpp).
    QString categoryOf(const QString &sourceName, const QString &pathName);
    // A path of find.paths by its part and number; null when it cannot be read.
    std::optional<QString> pathOf(qint64 part, qint64 n);

    TableFilesCatalogue catalogue_;
    bool open_ = false;
    std::unique_ptr<FindTokens> tokens_;
    FindQuery query_;
    FindFilter filter_;
    std::vector<Plan> plans_;
    Statement pathQuery_;
    std::map<std::pair<qint64, qint64>, QString> paths_; // (part, number) -> path, as met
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
