#pragma once

#include "catalogue/CatalogueStore.h"
#include "catalogue/DateKey.h"
#include "catalogue/Records.h"
#include "catalogue/server/PgCatalogue.h"

#include <optional>
#include <vector>

namespace tarnwick {

// A statement that changes rows, after the import's queued writes; true when
// the server took it, with how many it changed in `rows`. Failures are told
// in the catalogue's lastError().
bool changeRows(PgCatalogue &cat, const char *sql, const pg::Params &params = {}, qint64 *rows = nullptr);

// SOURCE on the server, in its own order ("rowid"). Failures are told in the
// catalogue's lastError(), as the table files' classes do.
class PgSourceTable {
public:
    explicit PgSourceTable(PgCatalogue &catalogue) : cat_(catalogue) {}

    std::optional<std::vector<SourceRecord>> all();
    Lookup<SourceRecord> findByName(const QString &sourceName);
    Lookup<SourceRecord> findByDescription(const QString &description);
    bool setSelected(qint64 id, const QString &selected);
    bool stampImport(qint64 id, const QString &elapsedTime, const QDate &date);
    bool append(const SourceRecord &record);

private:
    std::optional<std::vector<SourceRecord>> select(const char *condition, const pg::Params &params);
    PgCatalogue &cat_;
};

// CTGRY on the server, in key order.
class PgCategoryTable {
public:
    explicit PgCategoryTable(PgCatalogue &catalogue) : cat_(catalogue) {}

    std::optional<std::vector<CategoryRecord>> ofSource(const QString &sourceName);
    Lookup<CategoryRecord> find(const QString &sourceName, const QString &categoryName);
    // Queued with the import's files; stored by the next flush, commit or read.
    bool put(const CategoryRecord &record);
    bool deleteSource(const QString &sourceName, qint64 *rows = nullptr);
    bool deleteAll(qint64 *rows = nullptr);

private:
    PgCatalogue &cat_;
};

// FILES on the server, in key order.
class PgFileTable {
public:
    explicit PgFileTable(PgCatalogue &catalogue) : cat_(catalogue) {}

    // As FileTable::markOrAdd, one round trip a call.
    FileMark markOrAdd(const FileRecord &record);
    // The import's way: queued, and stored with the rest of the step by flush().
    bool queue(const FileRecord &record);
    bool flush();

    Lookup<FileRecord> find(const QString &sourceName, const QString &pathName, const QDate &date,
                            const QString &fileName);
    std::optional<std::vector<FileRecord>> ofCategory(const QString &sourceName,
                                                      const QString &pathName);
    std::optional<qint64> count();
    bool deleteSource(const QString &sourceName, qint64 *rows = nullptr);
    bool deleteAll(qint64 *rows = nullptr);

private:
    PgCatalogue &cat_;
};

} // namespace tarnwick
