#pragma once

#include "catalogue/CatalogueStore.h"
#include "catalogue/DateKey.h"
#include "catalogue/Records.h"
#include "catalogue/server/Pg.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <optional>
#include <vector>

namespace tarnwick::pg {

// The import's writes to CTGRY and FILES, gathered and sent to the server in
// one statement per work step, so no index line costs a round trip.
//
// Which files are new and which are found again is settled here, not by the
// server row by row: the files of each category are read once (one range of
// FILES' key, which is cheap), asked for as soon as the category's first
// line comes, and the step's lines compared with them at its end. The step's
// statement then holds the categories to put, the rows to add and the rows
// whose "Seen In Last Upload" turns 1 (by row address, checked against their
// key). Everything goes down one pipeline: the server runs a step's
// statement while this program reads the next step's lines.
//
// While the source has no files on the server (its first import), the steps
// only add rows: those go down one COPY that stays open from step to step,
// the server storing them while this program reads on, as cheaply as a
// COPY of the whole index would; the categories wait for the COPY's end (a
// statement, a source or a commit that needs the connection).
//
// The comparison holds while no other program adds this source's files
// between the reading and the writing, which the import's lock per source
// ensures; should one do so anyway, the statement fails on FILES' key and
// the transaction keeps nothing.
class ImportBatch {
public:
    explicit ImportBatch(Connection &db) : db_(db) {}
    ~ImportBatch();

    // Queued until flush(). Records of another source flush what is queued first.
    bool addCategory(const CategoryRecord &record);
    // Returns the file's number in this batch, for outcome(); -1 on failure.
    qint64 addFile(const FileRecord &record);

    // Settles what is queued and sends it; the server's answer is read by
    // settle() or the next flush(). Lines whose category's rows have not
    // come back yet wait for the next flush (once), unless `wait`.
    bool flush(bool wait = false);
    // Reads every answer still due and ends the pipeline, so the connection
    // takes other commands again; false when the server refused a statement.
    bool settle();
    bool pending() const
    {
        return !files_.empty() || !categories_.empty() || db_.inPipeline() || copy_ || !held_.categoryNames.empty();
    }

    // What became of the file numbered `index` in the last flush(true).
    FileMark outcome(qint64 index) const;

    // After a rollback: what was read from the server no longer holds.
    void forget();

    QString lastError() const { return lastError_; }
    // Rows sent to be added since the batch began.
    qint64 rowsAdded() const { return rowsAdded_; }

private:
    struct Entry {
        enum State : quint8 { Seen, Unseen, Added };
        qint64 address = -1; // the row's ctid as block << 16 | offset; -1 unknown
        State state = Seen;
        quint32 flush = 0;   // the flush that added it
        int addedAt = 0;     // its place among that flush's rows to add
    };
    using Rows = QHash<QByteArray, Entry>; // by date and file name

    // What the pipeline owes an answer to, oldest first.
    struct Request {
        enum Kind { Read, Merge, MarkByKey, AnyRows } kind;
        QString path;                       // Read
        QString source;                     // Merge
        qint64 marksByAddress = 0;          // Merge
        std::vector<QByteArray> marked[3];  // Merge: path, date, name of those rows
    };

    bool open();
    bool request(Request request, const char *statement, const Params &params);
    // Reads answers until none is owed for a category's rows and at most
    // `inFlight` step statements are still running.
    bool readAnswers(std::size_t inFlight = 0);
    // Reads the answers that have come, without waiting.
    bool readReady();
    bool readOne();
    bool takeRead(const QString &path, const Result &result);
    bool send();
    // The step's rows to add, down the open COPY; its categories held.
    bool stream();
    // Ends the COPY, then sends the held categories.
    bool endCopy();
    // A record of another source: what was queued or held for this one goes first.
    bool switchSource(const QString &source);
    bool fail(const QString &text);

    Connection &db_;
    QString source_;
    std::vector<CategoryRecord> categories_;
    std::vector<FileRecord> files_;
    std::vector<FileMark> outcomes_;
    QHash<QString, Rows> known_; // this source's categories as read, by path
    QSet<QString> asked_;        // paths whose rows are on their way
    // Whether FILES held rows of the source when this batch began with it:
    // while it held none, a category has only the rows added here (paths in
    // `added_`), and nothing needs to be read for the others.
    enum class SourceRows { Unknown, Asked, None, Some } sourceRows_ = SourceRows::Unknown;
    QSet<QString> added_;
    QString lastPath_;           // of the file queued last
    bool heldBack_ = false;      // the last flush left lines for the next
    std::deque<Request> owed_;
    quint32 flushes_ = 0;
    qint64 rowsAdded_ = 0;
    bool prepared_ = false;
    QString lastError_;

    struct Arrays {
        std::vector<QByteArray> categoryNames, categoryPaths, categoryModified;
        std::vector<QByteArray> markAddresses, markPaths, markDates, markNames;
        std::vector<QByteArray> keyPaths, keyDates, keyNames;
        std::vector<QByteArray> addPaths, addDates, addNames, addSeen, addDescriptions;
    };
    Arrays out_;
    std::optional<CopyIn> copy_;
    Arrays held_;                        // categories of the steps streamed
    QHash<QByteArray, std::size_t> heldAt_; // by category name
};

} // namespace tarnwick::pg
