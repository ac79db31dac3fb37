#pragma once

#include "catalogue/FileList.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFileCounts.h"
#include "catalogue/server/PgRowSampler.h"

#include <memory>

#include <optional>
#include <vector>

namespace tarnwick {

// The browser's queries on one category's files, on the server: by key range
// and in key order, as FileListQuery does them on the table files.
class PgFileListQuery final : public FileList {
public:
    explicit PgFileListQuery(PgCatalogue &catalogue) : cat_(catalogue) {}

    std::optional<qint64> count() override;
    std::optional<std::vector<FileListRow>> rowsAfter(const std::optional<FileKey> &after, qint64 skip,
                                                      int limit) override;
    std::optional<std::vector<FileListRow>> rowsBefore(const std::optional<FileKey> &before, qint64 skip,
                                                       int limit) override;
    Lookup<FileLocation> previousNew(const FileKey &current, qint64 currentRow) override;
    Lookup<FileLocation> findNext(FileColumn column, const QString &value,
                                  const std::optional<FileKey> &after, qint64 afterRow) override;
    std::optional<qint64> position(const FileKey &key) override;
    std::vector<FileLocation> knownRows() const override { return known_; }
    std::vector<FileLocation> newlyKnownRows() override;

private:
    // The category's kept counts; nullopt when the server keeps none (or
    // the query failed: *failed, lastError()).
    std::optional<pg::CategoryCounts> kept(bool *failed);
    std::optional<pg::Result> query(const QByteArray &sql, const pg::Params &params);
    std::optional<qint64> countWhere(const char *condition, const pg::Params &keyParams, qint64 limit = -1);
    std::optional<std::vector<FileListRow>> rows(const char *keyCondition, const char *order,
                                                 const std::optional<FileKey> &key, qint64 skip, int limit);
    std::optional<qint64> rowOf(const FileKey &key, const FileKey &later, qint64 laterRow);

    PgCatalogue &cat_;
    // From this many files on, a category's rows are sampled.
    static constexpr qint64 sampledFrom = 50000;
    std::unique_ptr<PgRowSampler> sampler_;
    std::optional<qint64> changes_; // of the category count() read, when sampled
    std::vector<FileLocation> known_;
};

} // namespace tarnwick
