#pragma once

#include "catalogue/FileTable.h"
#include "catalogue/Records.h"
#include "catalogue/pg/Pg.h"

#include <QHash>

#include <vector>

namespace tarnwick::pg {

// The import's writes to CTGRY and FILES, gathered and sent to the server in
// one statement per work step, so no index line costs a round trip.
//
// Which files are new and which are found again is settled here, not by the
// server row by row: the files of each category are read once (one range of
// FILES' key, which is cheap) and the lines compared with them. The statement
// then holds the categories to put, the rows to add and the rows whose
// "Seen In Last Upload" turns 1 (by row address, checked against their key),
// and runs while this program reads the next step's lines; its outcome is
// collected before anything else is sent.
//
// The comparison holds while no other program adds this source's files
// between the reading and the writing, which the import's lock per source
// ensures; should one do so anyway, the statement fails on FILES' key and
// nothing of it is kept.
class ImportBatch {
public:
    explicit ImportBatch(Connection &db) : db_(db) {}

    // Queued until flush(). Records of another source flush what is queued first.
    bool addCategory(const CategoryRecord &record);
    // Returns the file's number in this batch, for outcome(); -1 on failure.
    qint64 addFile(const FileRecord &record);

    // Settles what is queued and sends it; the server's answer is collected
    // by settle() or the next flush().
    bool flush();
    // Waits for the statement flush() sent; false when the server refused it.
    bool settle();
    bool pending() const { return !files_.empty() || !categories_.empty() || db_.awaiting(); }

    // What became of the file numbered `index` in the last flush.
    FileTable::Mark outcome(qint64 index) const;

    // After a rollback: what was read from the server no longer holds.
    void forget();

    QString lastError() const { return lastError_; }

private:
    struct Entry {
        enum State : quint8 { Seen, Unseen, Added };
        qint64 address = -1; // the row's ctid as block << 16 | offset; -1 unknown
        State state = Seen;
        quint32 flush = 0;   // the flush that added it
        int addedAt = 0;     // its place among that flush's rows to add
    };
    using Rows = QHash<QByteArray, Entry>; // by date and file name

    bool readCategories(const std::vector<QString> &paths);
    bool send();
    bool fail(const QString &text);

    Connection &db_;
    QString source_;
    std::vector<CategoryRecord> categories_;
    std::vector<FileRecord> files_;
    std::vector<FileTable::Mark> outcomes_;
    QHash<QString, Rows> known_; // this source's categories as last read, by path
    QString lastPath_;
    quint32 flushes_ = 0;
    bool prepared_ = false;
    qint64 marksByAddress_ = 0; // in the statement sent last
    std::vector<QByteArray> markedKeys_[3]; // path, date, name of those rows
    QString lastError_;

    struct Arrays {
        std::vector<QByteArray> categoryNames, categoryPaths, categoryModified;
        std::vector<QByteArray> markAddresses, markPaths, markDates, markNames;
        std::vector<QByteArray> keyPaths, keyDates, keyNames;
        std::vector<QByteArray> addPaths, addDates, addNames, addSeen, addDescriptions;
    };
    Arrays out_;
};

} // namespace tarnwick::pg
