#pragma once

#include "catalogue/CatalogueWriter.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgTables.h"

namespace tarnwick {

// The import's writer on the server: a work step's rows travel in one
// statement, sent at the end of the step and run while the next is read. A
// failed statement ends the server's transaction, and what it did before is
// lost: the next boundary rolls it back, and the failure was told already.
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
        return kept(categories_.put(record));
    }
    bool addFile(const FileRecord &record) override { return kept(files_.queue(record)); }
    bool endStep(Boundary boundary, std::chrono::milliseconds budget) override;
    bool commit() override;
    bool finish(std::chrono::milliseconds commitInterval) override;

protected:
    bool storeFull() const override;
    void importEnded() override;

private:
    // False, with the transaction marked lost when it was open.
    bool kept(bool done);
    // The lost transaction rolled back; false when there was none.
    bool droppedLost();

    PgCatalogue &cat_;
    PgCategoryTable categories_;
    PgFileTable files_;
    qint64 addedBefore_; // the batch's count when this writer began
    bool lost_ = false;
};

} // namespace tarnwick
