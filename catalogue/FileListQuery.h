#pragma once

#include "Catalogue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarnwick {

// A file's place inside its category: the part of FILES.DB's key after
// source and path. `date` is the stored text (see dateKey()).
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

// The browser's queries on one category's files (source and path of a CTGRY.DB
// record), always by key range and key order so nothing loads a whole category.
// A failed query returns nullopt (a search: Lookup::failed()) with lastError()
// set; each query clears it first.
class FileListQuery {
public:
    explicit FileListQuery(Catalogue &catalogue) : cat_(catalogue) {}

    void setCategory(const QString &sourceName, const QString &pathName);
    QString sourceName() const { return source_; }
    QString pathName() const { return path_; }

    // The category's rows: the sum of its file blocks (see FileBlocks.h), read
    // here once per category, or counted row by row when it has none.
    std::optional<qint64> count();
    // What the blocks tell of where rows lie: each block's first row after
    // the first block, with its number. Empty for a category without blocks.
    std::vector<FileLocation> blockStarts() const;

    // Up to `limit` rows in key order, beginning `skip` rows after the row with
    // key `after` (after the start when there is none).
    std::optional<std::vector<FileListRow>> rowsAfter(const std::optional<FileKey> &after,
                                                      qint64 skip, int limit);
    // The same walking backwards: rows in descending key order, beginning
    // `skip` rows before `before` (before the end when there is none).
    std::optional<std::vector<FileListRow>> rowsBefore(const std::optional<FileKey> &before,
                                                       qint64 skip, int limit);

    // The nearest row before `current` (at row `currentRow`) whose Seen In
    // Last Upload is 0. A backward scan of the key: FILES.DB has no index on
    // the new rows, because one would slow every import; the blocks tell
    // which stretches of the key hold no new row and need no scan.
    Lookup<FileLocation> previousNew(const FileKey &current, qint64 currentRow);

    // The first row after `after` (at row `afterRow`; from the first row when
    // there is none) whose value in `column` matches `value`. Text columns
    // match when they begin with `value`, ignoring letter case; the Date column
    // matches the date `value` names exactly (see parseSearchDate()).
    Lookup<FileLocation> findNext(FileColumn column, const QString &value,
                                  const std::optional<FileKey> &after, qint64 afterRow);

    QString lastError() const { return lastError_; }

private:
    Statement prepare(const char *sql);
    // Keeps the connection's error text; nullopt, for a failed query to return.
    std::nullopt_t fail();
    std::optional<std::vector<FileListRow>> rows(const char *keyCondition, const char *order,
                                                 const std::optional<FileKey> &key, qint64 skip,
                                                 int limit);
    // The row number of `key`, which lies before `later` at row `laterRow`.
    std::optional<qint64> rowOf(const FileKey &key, const FileKey &later, qint64 laterRow);
    Lookup<FileLocation> previousNewByBlocks(const FileKey &current, qint64 currentRow);
    // The last new row at or after `from` (the start when none) and before
    // `before` (the end when none); nullopt with lastError_ set on failure.
    std::optional<std::optional<FileKey>> lastNewBetween(const std::optional<FileKey> &from,
                                                         const std::optional<FileKey> &before);
    // The rows at or after `from` (the start when none) and before `before`.
    std::optional<qint64> countBetween(const std::optional<FileKey> &from, const FileKey &before);

    struct Block {
        std::optional<FileKey> first; // none for the category's first block
        qint64 row = 0;               // of its first row
        qint64 files = 0;
        qint64 newFiles = 0;
    };
    Catalogue &cat_;
    QString source_;
    QString path_;
    QString lastError_;
    std::vector<Block> blocks_; // empty when the category has none
};

// The key texts of the date the user typed, read in the system's short date
// format (the one the file list shows), its long format, or as yyyy-MM-dd.
// A two-digit year names both 19yy and 20yy. Empty when it names no date.
QStringList parseSearchDate(const QString &text);

} // namespace tarnwick
