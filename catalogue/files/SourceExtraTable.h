#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Records.h"

namespace tarnwick {

// SOURCEX.DB, one record a source at most. The catalogue must have it open;
// failures are told in its lastError().
class SourceExtraTable {
public:
    explicit SourceExtraTable(TableFilesCatalogue &catalogue) : cat_(catalogue) {}

    Lookup<SourceExtras> find(const QString &sourceName);
    bool setListingAddress(const QString &sourceName, const QString &address);
    bool setValidators(const QString &sourceName, const FetchValidators &validators);
    bool rename(const QString &from, const QString &to);
    bool remove(const QString &sourceName);

private:
    TableFilesCatalogue &cat_;
};

} // namespace tarnwick
