#pragma once

#include "catalogue/CatalogueWriter.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgTables.h"

namespace tarnwick {

// The import's writer on the server: a work step's rows travel in one
// statement, sent at the end of the step and run while the next is read.
class PgWriter final : public CatalogueWriter {
public:
    explicit PgWriter(PgCatalogue &catalogue)
        : CatalogueWriter(catalogue), cat_(catalogue), categories_(catalogue), files_(catalogue),
          addedBefore_(catalogue.batch().rowsAdded())
    {
    }

    bool putCategory(const CategoryRecord &record) override
    {
        noteSource(record.sourceName);
        return categories_.put(record);
    }
    bool addFile(const FileRecord &record) override { return files_.queue(record); }
    bool endStep() override { return files_.flush(); }
    void importEnded() override;
    bool diskFull() const override;
    bool failureEndsTransaction() const override { return true; }

private:
    PgCatalogue &cat_;
    PgCategoryTable categories_;
    PgFileTable files_;
    qint64 addedBefore_; // the batch's count when this writer began
};

} // namespace tarnwick
