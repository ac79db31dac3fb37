#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Records.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace tarnwick {

// CTGRY.DB, in key order (source name, then category name, binary).
class CategoryTable {
public:
    explicit CategoryTable(TableFilesCatalogue &catalogue) : cat_(catalogue) {}

    std::optional<std::vector<CategoryRecord>> ofSource(const QString &sourceName);
    Lookup<CategoryRecord> find(const QString &sourceName, const QString &categoryName);

    // Adds the record; a record of the same source and category name is
    // replaced, so the newest heading's path and modification text win.
    bool put(const CategoryRecord &record);

    bool deleteSource(const QString &sourceName);
    bool deleteAll();

private:
    TableFilesCatalogue &cat_;
    Statement put_;
};

} // namespace tarnwick
