#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Records.h"

#include <optional>
#include <vector>

namespace tarnwick {

// SOURCE.DB, in the table's own order. The catalogue must have it open;
// failures are told in its lastError().
class SourceTable {
public:
    explicit SourceTable(TableFilesCatalogue &catalogue) : cat_(catalogue) {}

    std::optional<std::vector<SourceRecord>> all();
    // The first record, in table order, with that name or description.
    Lookup<SourceRecord> findByName(const QString &sourceName);
    Lookup<SourceRecord> findByDescription(const QString &description);

    bool setSelected(qint64 id, const QString &selected);
    bool stampImport(qint64 id, const QString &elapsedTime, const QDate &date);

    // Adds a record at the end of the table order (used to deliver SOURCE.DB);
    // `id`, when given, gets the new record's place.
    bool append(const SourceRecord &record, qint64 *id = nullptr);
    // The fields a user sets, of the record with the record's id; false
    // with lastError() saying so when there is none.
    bool update(const SourceRecord &record);
    bool remove(qint64 id);

    Lookup<SourceRecord> findById(qint64 id);

private:
    Lookup<SourceRecord> findFirst(const char *sql, const QString &value);
    TableFilesCatalogue &cat_;
};

} // namespace tarnwick
