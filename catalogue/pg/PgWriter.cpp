#include "PgWriter.h"

namespace tarnwick {

bool PgWriter::diskFull() const
{
    // SQLSTATE 53100: the server's disk is full.
    return cat_.connection().lastSqlState() == "53100";
}

} // namespace tarnwick
