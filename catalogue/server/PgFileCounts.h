#pragma once

#include "catalogue/server/Pg.h"

#include <QByteArray>

#include <optional>

namespace tarnwick::pg {

// Each category's number of files and of new files ("Seen In Last Upload" 0),
// kept in a table of their own by triggers on "FILES" in the writer's own
// transaction, so a click on a category of a million files reads one row
// instead of counting them. Beside the new files' number, the first and last
// date among them (both blank when there is none): a bound that a search for
// the previous new file need not look outside of. A new file turning old
// leaves the bound as it was; it is only tightened when none is left. And a
// number that every statement changing the category's files draws anew.
extern const char *const fileCountsTable;

// Makes the table, its triggers and its rows where missing, inside the
// caller's transaction, which then holds off other writers of "FILES" while
// the rows are counted. A role that may not goes on without it. False only
// when the server failed (db.lastError()).
bool prepareFileCounts(Connection &db);

struct CategoryCounts {
    qint64 rows = 0;
    qint64 newRows = 0;
    // The server's texts of the dates (-infinity for the blank one); empty
    // when there is no new file.
    QByteArray firstNew;
    QByteArray lastNew;
    // Drawn afresh from a sequence by every statement that changes the
    // category's files: the same number, the same files.
    qint64 changes = 0;
};

// The kept counts of a category (all 0 for one without files); nullopt when
// this server keeps none that this role can read, or the query failed
// (*failed is then set, and db.lastError()). The table, the role's right to
// read it and the triggers are checked each time, so counts that may have
// fallen behind (a trigger disabled) are never used.
std::optional<CategoryCounts> keptCounts(Connection &db, const QString &sourceName, const QString &pathName,
                                         bool *failed);

} // namespace tarnwick::pg
