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

namespace pg {

bool analyzeDue(qint64 added, double rowsAtLastLook)
{
    if (rowsAtLastLook < 0)
        return true;
    return added >= analyzeAfterRows && double(added) >= analyzeShare * rowsAtLastLook;
}

} // namespace pg

void PgWriter::importEnded()
{
    // The planner's picture of the tables, which autovacuum renews only a
    // minute or more later: until then the browser's queries on a category of
    // a fresh import can take a plan many times slower. It costs a sample of
    // the rows (a fifth of a second or more, a second under load), so only an
    // import that at least doubled the table, or a table never looked over,
    // pays it here. Should it fail, the tables are as good as before.
    if (!cat_.settle())
        return;
    const qint64 added = cat_.batch().rowsAdded() - addedBefore_;
    // reltuples is what the last look-over counted; -1 before any.
    const pg::Result size = cat_.connection().exec(
        "SELECT CASE WHEN coalesce(s.last_analyze, s.last_autoanalyze) IS NULL THEN -1"
        " ELSE greatest(c.reltuples, 0) END FROM pg_class c JOIN pg_stat_user_tables s ON s.relid = c.oid"
        " WHERE c.oid = to_regclass('\"FILES\"')");
    const double rows = size.ok() && size.rows() == 1 ? size.bytes(0, 0).toDouble() : -1;
    if (pg::analyzeDue(added, rows))
        cat_.connection().run("ANALYZE \"CTGRY\", \"FILES\"");
}

} // namespace tarnwick
