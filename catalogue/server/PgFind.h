#pragma once

#include "catalogue/FindQuery.h"
#include "catalogue/open/FindSearch.h"
#include "catalogue/server/PgCatalogue.h"

#include <map>
#include <optional>
#include <vector>

namespace tarnwick {

namespace pg {
// A term's words as a tsquery's text, every lexeme quoted; empty when one
// of them is longer than any word the server keeps, so none matches.
QByteArray termQuery(const FindTerm &term);
// A LIKE pattern that finds `part` anywhere, its wildcards taken as text.
QByteArray containsPattern(const QString &part);
} // namespace pg

// FindSearch on a catalogue on a server: the same query and filters, run as
// SQL with every token a bound value, on the index table (the page's files
// then read from "FILES" by key), or on "FILES" alone where the index table
// could not be made or is being made anew. A hit's id is its position in
// the results; row() reads what the last hits() read.
class PgFindSearch {
public:
    explicit PgFindSearch(const Aliases &aliases);

    bool open();
    bool run(const FindQuery &query, const FindFilter &filter);
    std::optional<qint64> count();
    std::optional<std::vector<FindHit>> hits(qint64 first, int n);
    std::optional<FindRow> row(const FindHit &hit);
    QString internetAddress(const QString &sourceName);
    QString lastError() const { return error_; }
    // Fewer matches than this are sorted, more read in date order (see hits()).
    void setSortBelow(int matches) { sortBelow_ = matches; }
    // The last run found the index table empty while FILES is not, and
    // searched FILES itself.
    bool indexBehind() const { return behind_; }

private:
    std::optional<pg::Result> exec(const QByteArray &sql, const pg::Params &params);
    bool read(const QByteArray &order, qint64 offset, int limit, qint64 firstPosition);

    PgCatalogue catalogue_;
    bool open_ = false;
    bool bestFirst_ = false;
    bool nothing_ = false; // the filters leave out every row
    bool behind_ = false;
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
    std::map<qint64, FindRow> rows_; // of the last hits()
    QString error_;
};

} // namespace tarnwick
