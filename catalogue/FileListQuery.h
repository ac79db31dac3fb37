#pragma once

#include "Catalogue.h"
#include "FileList.h"

#include <optional>
#include <vector>

namespace tarnwick {

// The browser's queries on one category's files in FILES.DB.
class FileListQuery final : public FileList {
public:
    explicit FileListQuery(Catalogue &catalogue) : cat_(catalogue) {}

    std::optional<qint64> count() override;
    std::optional<std::vector<FileListRow>> rowsAfter(const std::optional<FileKey> &after, qint64 skip,
                                                      int limit) override;
    std::optional<std::vector<FileListRow>> rowsBefore(const std::optional<FileKey> &before, qint64 skip,
                                                       int limit) override;
    Lookup<FileLocation> previousNew(const FileKey &current, qint64 currentRow) override;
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
    Catalogue &cat_;
};

} // namespace tarnwick
