#pragma once

#include "catalogue/FindQuery.h"
#include "catalogue/FindSearch.h"
#include "catalogue/FindTokens.h"
#include "catalogue/server/Pg.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

class PgCatalogue;

namespace pg {
// A term's words as a tsquery's text, every lexeme quoted; empty when one
// of them is longer than any word the server keeps, so none matches.
QByteArray termQuery(const FindTerm &term);
// A LIKE pattern that finds `part` anywhere, its wildcards taken as text.
QByteArray containsPattern(const QString &part);
} // namespace pg

// The search of a catalogue on a server: the same query and filters, run as
// SQL with every token a bound value, on the index table (the page's files
// then read from "FILES" by key), or on "FILES" alone where the index table
// could not be made or is being made anew. A hit's id is its position; the
// rows hits() read are kept, and a row asked for that is no longer kept is
// read again at its position.
class PgFindSearch final : public FindSearch {
public:
    explicit PgFindSearch(const Aliases &aliases);
    ~PgFindSearch() override;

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
    bool indexDamaged() const override { return false; }
    // The last run found the index table empty while FILES is not, and
    // searched FILES itself.
    bool indexBehind() const override { return behind_; }

    // For tests: fewer matches than this are sorted, more read in date order
    // (see hits()); both must give the same list.
    void setSortBelow(int matches) { sortBelow_ = matches; }

private:
    // The query as SQL: what to read from, the conditions and the order.
    bool plan(const FindFilter &filter);
    std::optional<pg::Result> exec(const QByteArray &sql, const pg::Params &params);
    bool read(const QByteArray &order, qint64 offset, int limit, qint64 firstPosition);
    // The server's estimate of the rows `select` gives.
    std::optional<qint64> estimated(const QByteArray &select);

    std::unique_ptr<PgCatalogue> catalogue_;
    std::unique_ptr<OwnFindTokens> tokens_; // the query is cut into words as the table files' index cuts it
    bool open_ = false;
    FindQuery query_;
    FindFilter filter_;
    bool bestFirst_ = false;
    bool nothing_ = false; // the filters leave out every row
    bool behind_ = false;
    bool namePart_ = false; // some term also looks for a part of the names
    QByteArray from_;
    QByteArray newMark_; // SQL that is true for a new file
    QByteArray where_;
    QByteArray probeWhere_; // the conditions without the new marks
    QByteArray order_;      // newest first, as the number of matches wants
    int sortBelow_ = FindSearch::rankedRows;
    QByteArray score_;
    pg::Params params_;
    std::optional<qint64> count_;
    std::optional<qint64> rankedCount_;
    std::map<qint64, FindRow> rows_; // position -> row, of the last pages read
    QString error_;
};

} // namespace tarnwick
