#pragma once

#include "catalogue/files/FindIndex.h"
#include "catalogue/files/FindKeys.h"
#include "catalogue/files/FindNewIds.h"

#include <QHash>

#include <unordered_map>

namespace tarnwick {

// Writes the rows of one part of the index: a file's id (its day and the
// next number of that day), its words, its name's trigrams and its key; or
// a changed new mark. FTS5 writes a segment whenever ids stop rising, so
// files come in ascending order of day. The keys' blocks and the list of
// new files are written by flush(), which must come before each commit.
class FindPartWriter {
public:
    FindPartWriter(Database &db, const FindIndex::Part &part);
    // False (the connection says why) when a statement cannot be prepared.
    bool isValid() const { return valid_; }

    // `date` is the key text; it is kept only when the day cannot give it back.
    bool add(qint64 day, const QByteArray &path, const QByteArray &date, const QByteArray &name,
             const QByteArray &description, bool fresh);
    bool mark(qint64 id, bool fresh);
    bool flush() { return keys_.flush() && newIds_.flush(); }
    // The part's keys cannot be read as this program writes them.
    bool damaged() const { return keys_.damaged(); }

private:
    Database &db_;
    FindIndex::Part part_;
    Statement words_, names_, newPath_;
    FindKeysWriter keys_;
    FindNewIdsWriter newIds_;
    QHash<QByteArray, qint64> pathIds_; // path -> its number in the part
    qint64 nextPath_ = 0;
    std::unordered_map<qint64, qint64> nextId_; // of each day met
    bool valid_ = false;
};

} // namespace tarnwick
