#include "catalogue/server/PgWriter.h"

namespace tarnwick {

bool PgWriter::kept(bool done)
{
    if (done)
        return true;
    lost_ = lost_ || inTransaction();
    return failed();
}

bool PgWriter::droppedLost()
{
    if (!lost_)
        return false;
    lost_ = false;
    rollback();
    return true;
}

bool PgWriter::endStep(Boundary boundary, std::chrono::milliseconds budget)
{
    if (!inTransaction())
        return true;
    // The step's rows go to the server in one statement.
    if (!kept(files_.flush()))
        return false;
    return droppedLost() || CatalogueWriter::endStep(boundary, budget);
}

bool PgWriter::commit()
{
    return droppedLost() || CatalogueWriter::commit();
}

bool PgWriter::finish(std::chrono::milliseconds commitInterval)
{
    droppedLost();
    return CatalogueWriter::finish(commitInterval);
}

bool PgWriter::storeFull() const
{
    // SQLSTATE 53100: the server's disk is full.
    return cat_.connection().lastSqlState() == "53100";
}

// Rows an import adds before the planner's picture of FILES is renewed.
constexpr qint64 analyzeAfterRows = 10000;

void PgWriter::importEnded()
{
    // The planner's picture of the tables, which autovacuum renews only a
    // minute or more later: until then the browser's queries on a category of
    // a fresh import can take a plan many times slower. It costs a sample of
    // the rows (a fifth of a second on a million), so only an import that
    // added many, or a table never looked over, pays it; should it fail, the
    // tables are as good as before.
    if (!cat_.settle())
        return;
    bool due = cat_.batch().rowsAdded() - addedBefore_ >= analyzeAfterRows;
    if (!due) {
        const pg::Result never = cat_.connection().exec(
            "SELECT coalesce(last_analyze, last_autoanalyze) IS NULL FROM pg_stat_user_tables"
            " WHERE relid = to_regclass('\"FILES\"')");
        due = never.ok() && never.rows() == 1 && never.bytes(0, 0) == "t";
    }
    if (due)
        cat_.connection().run("ANALYZE \"CTGRY\", \"FILES\"");
}

} // namespace tarnwick
