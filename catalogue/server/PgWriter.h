#pragma once

#include "catalogue/CatalogueWriter.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgTables.h"

namespace tarnwick {

namespace pg {

// Rows an import adds before it renews the planner's picture of FILES, and
// their share of what the last look-over counted. The planner scales the row
// count by the table's size on its own; what goes stale is the picture of the
// columns, which only an import that at least doubles the table moves much.
// Smaller changes autovacuum renews in its own time.
constexpr qint64 analyzeAfterRows = 10000;
constexpr double analyzeShare = 1.0;

// Whether an import that added `added` rows looks FILES over at its end;
// `rowsAtLastLook` is what the last look-over counted, -1 when there was none.
bool analyzeDue(qint64 added, double rowsAtLastLook);

} // namespace pg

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
