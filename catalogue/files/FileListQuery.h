#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileBlockCheck.h"
#include "catalogue/FileList.h"

#include <map>
#include <optional>
#include <vector>

namespace tarnwick {

// The browser's queries on one category's files in FILES.DB.
class FileListQuery final : public FileList {
public:
    explicit FileListQuery(TableFilesCatalogue &catalogue) : cat_(catalogue) {}

    // The category's rows: the sum of its file blocks (see FileBlocks.h), or
    // counted row by row when it has none. The blocks are checked against
    // the rows first when this connection has not done so since FILES.DB
    // last changed (see FileBlockCheck.h), and counted anew when another
    // program wrote past them.
    std::optional<qint64> count() override;
    bool changedSinceCount() override;
    std::optional<std::vector<FileListRow>> rowsAfter(const std::optional<FileKey> &after, qint64 skip,
                                                      int limit) override;
    std::optional<std::vector<FileListRow>> rowsBefore(const std::optional<FileKey> &before, qint64 skip,
                                                       int limit) override;
    // The blocks tell which stretches of the key hold no new row and need
    // no scan.
    Lookup<FileLocation> previousNew(const FileKey &current, qint64 currentRow) override;
    // What the blocks tell of where rows lie: each block's first row after
    // the first block, with its number. Empty for a category without blocks.
    std::vector<FileLocation> knownRows() const override;
    Lookup<FileLocation> findNext(FileColumn column, const QString &value,
                                  const std::optional<FileKey> &after, qint64 afterRow) override;
    std::optional<qint64> position(const FileKey &key) override;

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
    // The blocks of the category, checked; nullptr on an error.
    const std::vector<FileBlock> *trustedBlocks(const std::optional<fileblocks::Version> &now);

    TableFilesCatalogue &cat_;
    std::optional<fileblocks::Version> countedAt_;
    std::optional<fileblocks::Version> trustedAt_;
    std::map<std::pair<QString, QString>, std::vector<FileBlock>> trusted_;
    // The blocks of the category count() read, and which category that was.
    std::vector<Block> blocks_; // empty when the category has none
    std::pair<QString, QString> blocksOf_;
    bool haveBlocks() const;
};

} // namespace tarnwick
