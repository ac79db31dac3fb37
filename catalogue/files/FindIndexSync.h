#pragma once

#include "catalogue/FindCatchUp.h"
#include "catalogue/files/FindIndex.h"
#include "catalogue/files/FindStreams.h"

#include <functional>
#include <map>
#include <optional>

namespace tarnwick {

class FindPartWriter;

// Brings the index in line with FILES.DB, one source at a time. It compares
// the source's rows in key order with the part's, and stages what differs:
// files to add, and files whose new mark changed. Then it writes that in
// row-id order (FTS5 keeps one segment per ascending run of ids), committing
// every `rowsPerCommit` rows, so a search meanwhile sees the rows written so
// far. A row of the part that FILES.DB no longer has cannot be taken out of
// a full-text table without its old text, so the part is then built afresh;
// the index never keeps such a row past the pass that finds it.
//
// The connection has the index attached for writing as "find" and FILES.DB
// as "files". Only one pass may write an index at a time (the indexer holds
// a lock for that).
class FindIndexSync {
public:
    // FTS5 writes a segment at each commit: fewer, larger segments leave
    // less to merge, while a search meanwhile still sees rows every second or so.
    static constexpr int defaultRowsPerCommit = 250000;

    explicit FindIndexSync(Database &db) : db_(db) {}

    // Opens `db` for a pass: FILES.DB read-only as "files", the index for
    // writing as "find". An index file that is not one of ours, of this
    // version, is removed and made anew (`*remade` then tells). False, with
    // lastError() naming the file and the problem, when either cannot be had.
    bool open(const Aliases &aliases, bool *remade);

    using Counts = FindCounts;
    // Rows and new rows of each source, in FILES.DB and in the index.
    std::optional<std::map<QString, Counts>> tableCounts();
    std::optional<std::map<QString, Counts>> indexCounts();

    // One pass for the source. `keepGoing` is asked before each commit; when
    // it says no the pass stops there (what was written stays, the next pass
    // completes it) and returns false with an empty lastError().
    bool catchUp(const QString &sourceName, const std::function<bool()> &keepGoing = {});
    // Drops every part (after the tables were emptied).
    bool dropAll();

    void setRowsPerCommit(int rows) { rowsPerCommit_ = rows > 0 ? rows : defaultRowsPerCommit; }

    struct Stats {
        qint64 added = 0;
        qint64 marksChanged = 0;
        bool rebuilt = false;
        int commits = 0;
    };
    const Stats &lastStats() const { return stats_; }
    QString lastError() const { return error_; }
    int lastErrorCode() const { return errorCode_; }

private:
    bool fail(const FindPartWriter *writer = nullptr);
    bool failWith(const FindStreamError &error);
    bool stage();
    bool merge(const QString &sourceName, const FindIndex::Part &part, bool *extra);
    std::optional<bool> fitsShift(const FindIndex::Part &part);
    // The part made anew from the table (or dropped when the table has no rows).
    bool build(const QString &sourceName, const std::optional<FindIndex::Part> &old,
               const std::function<bool()> &keepGoing);
    // What the comparison staged.
    bool apply(const FindIndex::Part &part, const std::function<bool()> &keepGoing);
    bool step(FindPartWriter &writer, const std::function<bool()> &keepGoing, bool *stopped);
    bool finish(FindPartWriter *writer);

    Database &db_;
    int rowsPerCommit_ = defaultRowsPerCommit;
    Stats stats_;
    QString error_;
    int errorCode_ = 0;
    qint64 seq_ = 0;
    FindStreamError keysError_; // of the part's keys, read in the comparison
};

} // namespace tarnwick
