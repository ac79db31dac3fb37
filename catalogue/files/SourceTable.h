#pragma once

#include "catalogue/files/Catalogue.h"
#include "catalogue/Records.h"

#include <optional>
#include <vector>

namespace tarnwick {

// SOURCE.DB, in the table's own order. The catalogue must have it open;
// failures are told in its lastError().
class SourceTable {
public:
    explicit SourceTable(Catalogue &catalogue) : cat_(catalogue) {}

    std::optional<std::vector<SourceRecord>> all();
    // The first record, in table order, with that name or description.
    Lookup<SourceRecord> findByName(const QString &sourceName);
    Lookup<SourceRecord> findByDescription(const QString &description);

    bool setSelected(qint64 id, const QString &selected);
    bool stampImport(qint64 id, const QString &elapsedTime, const QDate &date);

    // Adds a record at the end of the table order (used to deliver SOURCE.DB).
    bool append(const SourceRecord &record);

private:
    Lookup<SourceRecord> findFirst(const char *sql, const QString &value);
    Catalogue &cat_;
};

} // namespace tarnwick
