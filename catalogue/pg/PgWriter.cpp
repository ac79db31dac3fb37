#include "PgWriter.h"

namespace tarnwick {

bool PgWriter::diskFull() const
{
    // SQLSTATE 53100: the server's disk is full.
    return cat_.connection().lastSqlState() == "53100";
}

void PgWriter::importEnded()
{
    // The planner's picture of the tables, which autovacuum renews only a
    // minute or more later: until then the browser's queries on a category of
    // a fresh import can take a plan many times slower. It costs a sample of
    // the rows; should it fail, the tables are as good as before.
    if (cat_.settle())
        cat_.connection().run("ANALYZE \"CTGRY\", \"FILES\"");
}

} // namespace tarnwick
