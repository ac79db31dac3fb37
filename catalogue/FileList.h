#pragma once

#include "catalogue/Lookup.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarnwick {

// A file's place inside its category: the part of FILES' key after source
// and path. `date` is the key's text (see dateKey()): "yyyy-MM-dd", or "" for
// the blank date, whichever store holds the table.
struct FileKey {
    QString date;
    QString fileName;
    friend bool operator==(const FileKey &, const FileKey &) = default;
};

struct FileListRow {
    FileKey key;
    std::optional<int> seenInLastUpload; // empty when blank; 0 means new
    QString description;
};

// A row found by a search: its key and its number in the category's key order.
struct FileLocation {
    FileKey key;
    qint64 row = 0;
};

enum class FileColumn { FileName, Date, Description };

// The browser's queries on one category's files (source and path of a CTGRY
// record), always by key range and key order so nothing loads a whole category.
// A failed query returns nullopt (a search: Lookup::failed()) with lastError()
// set; each query clears it first.
class FileList {
public:
    virtual ~FileList() = default;

    void setCategory(const QString &sourceName, const QString &pathName)
    {
        source_ = sourceName;
        path_ = pathName;
    }
    QString sourceName() const { return source_; }
    QString pathName() const { return path_; }

    virtual std::optional<qint64> count() = 0;
    // Whether the table may hold other rows than when count() read it (a
    // program wrote to it since); its rows are then to be counted again.
    virtual bool changedSinceCount() { return false; }
    // Rows whose place the store knows without a query since count(), with
    // their numbers: where pages are read from. None by default.
    virtual std::vector<FileLocation> knownRows() const { return {}; }
    // Rows whose place became known since count() or the last call (a store
    // that learns them in the background), for the same rows count() read.
    virtual std::vector<FileLocation> newlyKnownRows() { return {}; }

    // Up to `limit` rows in key order, beginning `skip` rows after the row with
    // key `after` (after the start when there is none).
    virtual std::optional<std::vector<FileListRow>> rowsAfter(const std::optional<FileKey> &after,
                                                              qint64 skip, int limit) = 0;
    // The same walking backwards: rows in descending key order, beginning
    // `skip` rows before `before` (before the end when there is none).
    virtual std::optional<std::vector<FileListRow>> rowsBefore(const std::optional<FileKey> &before,
                                                               qint64 skip, int limit) = 0;

    // The nearest row before `current` (at row `currentRow`) whose Seen In
    // Last Upload is 0. A backward scan of the key: FILES has no index on
    // the new rows, because one would slow every import.
    virtual Lookup<FileLocation> previousNew(const FileKey &current, qint64 currentRow) = 0;

    // The first row after `after` (at row `afterRow`; from the first row when
    // there is none) whose value in `column` matches `value`. Text columns
    // match when they begin with `value`, ignoring letter case; the Date column
    // matches the date `value` names exactly (see parseSearchDate()).
    virtual Lookup<FileLocation> findNext(FileColumn column, const QString &value,
                                          const std::optional<FileKey> &after, qint64 afterRow) = 0;

    // The row number of the file with `key`; nullopt when the category has
    // no such file (lastError() is then empty) or the query failed. A store
    // without it leaves a found file's row unknown.
    virtual std::optional<qint64> position(const FileKey &)
    {
        lastError_.clear();
        return std::nullopt;
    }

    QString lastError() const { return lastError_; }

protected:
    QString source_;
    QString path_;
    QString lastError_;
};

} // namespace tarnwick
