/*
 * Maintains per-category totals of "FILES" inside the database and reads them back. One pair of
 * helpers builds the SQL for both the triggers and the first fill: counted() turns a set of rows
 * into signed differences per source and path, and addUp() merges such differences into the table.
 * prepareFileCounts() installs everything under a savepoint in the caller's transaction, after
 * which the server keeps the totals itself. keptCounts() relies on nothing done earlier in the
 * session and checks the installation before each read.
 */
#include "catalogue/server/PgFileCounts.h"

#include <algorithm>
#include <vector>

namespace tarnwick::pg {

const char *const fileCountsTable = "tarnwick_file_counts";

namespace {

constexpr const char *isNew = "\"Seen In Last Upload\" = 0";

// What the rows of a transition table add to their categories' counts.
QByteArray counted(const char *rows, bool added)
{
    // Removed rows count negatively: deleting three files of a category, one of them new, gives r
    // = -3 and n = -1.
    const QByteArray sign = added ? "" : "-";
    const QByteArray filter = QByteArray(" FILTER (WHERE ") + isNew + ")";
    // Removed rows offer no dates, because a bound cannot be narrowed without looking at the rows
    // that remain. The nulls are typed as dates to match the other half of the UNION ALL.
    const QByteArray bounds = added
        ? "min(\"Date\")" + filter + ", max(\"Date\")" + filter
        : QByteArray("NULL::date, NULL::date");
    return "SELECT \"Source Name\" AS s, \"Path Name\" AS p, " + sign + "count(*) AS r, " + sign + "count(*)" + filter
        + " AS n, " + bounds + " FROM " + rows + " GROUP BY 1, 2";
}

// Adds up what `parts` count per category into the table. In key order, so
// two writers lock the rows they share in one order.
QByteArray addUp(const QByteArray &parts)
{
    // With 10 rows of which 5 are new, an update that turns 2 of them old gives r = -2 + 2 = 0 and
    // n = -2 + 0 = -2, so 10 and 3 are kept. least() and greatest() skip nulls, so the bounds
    // stay; at 0 new rows the CASE makes them null. The grouping is needed because one INSERT … ON
    // CONFLICT may not update the same row twice.
    return QByteArray("INSERT INTO ") + fileCountsTable
        + " AS c (\"Source Name\", \"Path Name\", \"Rows\", \"New Rows\", \"First New\", \"Last New\")"
          " SELECT s, p, sum(r), sum(n), min(f), max(l) FROM (" + parts + ") AS d(s, p, r, n, f, l)"
          " GROUP BY s, p ORDER BY s, p"
          " ON CONFLICT (\"Source Name\", \"Path Name\") DO UPDATE SET"
          " \"Rows\" = c.\"Rows\" + excluded.\"Rows\", \"New Rows\" = c.\"New Rows\" + excluded.\"New Rows\","
          " \"Changes\" = nextval('tarnwick_file_changes'),"
          " \"First New\" = CASE WHEN c.\"New Rows\" + excluded.\"New Rows\" > 0"
          " THEN least(c.\"First New\", excluded.\"First New\") END,"
          " \"Last New\" = CASE WHEN c.\"New Rows\" + excluded.\"New Rows\" > 0"
          " THEN greatest(c.\"Last New\", excluded.\"Last New\") END";
}

struct Trigger {
    const char *name;
    const char *event;      // and its transition tables
    // Has no closing semicolon: prepareFileCounts() adds it, with the RETURN NULL, when it wraps
    // the body in a function.
    QByteArray body;
};

// An update feeds both its old and its new rows in, so a file moved to another category is taken
// from one and added to the other. TRUNCATE has no transition tables, so its trigger empties the
// counts outright.
std::vector<Trigger> triggers()
{
    const QByteArray added = counted("added", true);
    const QByteArray removed = counted("removed", false);
    return {
        {"tarnwick_file_counts_added", "INSERT ON \"FILES\" REFERENCING NEW TABLE AS added", addUp(added)},
        {"tarnwick_file_counts_changed",
         "UPDATE ON \"FILES\" REFERENCING OLD TABLE AS removed NEW TABLE AS added",
         addUp(removed + " UNION ALL " + added)},
        {"tarnwick_file_counts_removed", "DELETE ON \"FILES\" REFERENCING OLD TABLE AS removed",
         addUp(removed) + "; DELETE FROM " + fileCountsTable + " WHERE \"Rows\" = 0"},
        {"tarnwick_file_counts_emptied", "TRUNCATE ON \"FILES\"", QByteArray("DELETE FROM ") + fileCountsTable},
    };
}

// Runs `sql` under a savepoint, so what a role may not do leaves the
// transaction good. False only when the savepoint itself failed.
bool attempt(Connection &db, const std::vector<QByteArray> &statements)
{
    if (!db.run("SAVEPOINT tarnwick_file_counts"))
        return false;
    const bool done = std::all_of(statements.begin(), statements.end(),
                                  [&](const QByteArray &sql) { return db.run(sql.constData()); });
    if (done)
        return db.run("RELEASE SAVEPOINT tarnwick_file_counts");
    // ROLLBACK TO undoes the statements but keeps the savepoint itself, so it is released
    // separately. The result is true here although the statements failed.
    return db.run("ROLLBACK TO SAVEPOINT tarnwick_file_counts") && db.run("RELEASE SAVEPOINT tarnwick_file_counts");
}

// Gives the names quoted and separated by commas, for an SQL IN list. keptCounts() compares the
// number found with a literal 4, which must change along with triggers().
QByteArray namesOfTriggers()
{
    QByteArray names;
    for (const Trigger &t : triggers())
        names += (names.isEmpty() ? "'" : ", '") + QByteArray(t.name) + "'";
    return names;
}

} // namespace

bool prepareFileCounts(Connection &db)
{
    // to_regclass() gives null for an unknown name where a cast would raise an error and spoil the
    // caller's transaction.
    const Result found = db.exec("SELECT to_regclass($1) IS NOT NULL", {fileCountsTable});
    if (!found.ok())
        return false;
    // Only the name is tested: an existing table is left as it is, so a changed definition above
    // does not reach it.
    if (found.bytes(0, 0) == "t")
        return true;
    // The table, its triggers and its rows in one piece, or nothing.
    std::vector<QByteArray> sql{
        "LOCK TABLE \"FILES\" IN SHARE ROW EXCLUSIVE MODE",
        "CREATE SEQUENCE IF NOT EXISTS tarnwick_file_changes",
        QByteArray("CREATE TABLE ") + fileCountsTable
            + " (\"Source Name\" text COLLATE \"C\" NOT NULL, \"Path Name\" text COLLATE \"C\" NOT NULL,"
              " \"Rows\" bigint NOT NULL, \"New Rows\" bigint NOT NULL, \"First New\" date, \"Last New\" date,"
              " \"Changes\" bigint NOT NULL DEFAULT nextval('tarnwick_file_changes'), PRIMARY KEY (\"Source Name\", \"Path Name\"))"};
    for (const Trigger &t : triggers()) {
        // The writer's role need not be granted the table: the triggers
        // write it as its owner, with the names resolved as they are now.
        sql.push_back(QByteArray("CREATE FUNCTION ") + t.name
                      + "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"
                        " SET search_path FROM CURRENT AS $body$ BEGIN " + t.body + "; RETURN NULL; END $body$");
        sql.push_back(QByteArray("CREATE TRIGGER ") + t.name + " AFTER " + t.event
                      + " FOR EACH STATEMENT EXECUTE FUNCTION " + t.name + "()");
    }
    // Counts the files already there, while the triggers count later changes. The lock taken first
    // keeps other writers out in between, so no file is missed or counted twice.
    sql.push_back(addUp(counted("\"FILES\"", true)));
    return attempt(db, sql);
}

std::optional<CategoryCounts> keptCounts(Connection &db, const QString &sourceName, const QString &pathName,
                                         bool *failed)
{
    *failed = false;
    // The 7 is the number of column names listed, as the 4 is that of the triggers. Checking
    // beforehand avoids a failing SELECT, which would abort a transaction the caller has open.
    const Result usable = db.exec(
        QByteArray("SELECT CASE WHEN to_regclass($1) IS NULL THEN false ELSE"
                   " has_table_privilege(to_regclass($1), 'SELECT')"
                   " AND (SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('\"FILES\"')"
                   " AND tgenabled <> 'D' AND tgname IN (" + namesOfTriggers() + ")) = 4"
                   " AND (SELECT count(*) FROM pg_attribute WHERE attrelid = to_regclass($1) AND NOT attisdropped"
                   " AND attname IN ('Source Name', 'Path Name', 'Rows', 'New Rows', 'First New', 'Last New', 'Changes')) = 7"
                   " END").constData(),
        {fileCountsTable});
    if (!usable.ok()) {
        *failed = true;
        return std::nullopt;
    }
    // *failed stays false here: the counts are not usable, but the connection and any transaction
    // still are.
    if (usable.bytes(0, 0) != "t")
        return std::nullopt;
    const Result r = db.exec(QByteArray("SELECT \"Rows\", \"New Rows\", \"First New\", \"Last New\", \"Changes\" FROM ")
                                 .append(fileCountsTable)
                                 .append(" WHERE \"Source Name\" = $1 AND \"Path Name\" = $2")
                                 .constData(),
                             {sourceName, pathName});
    if (!r.ok()) {
        *failed = true;
        return std::nullopt;
    }
    CategoryCounts counts;
    if (r.rows() == 0)
        return counts;
    counts.rows = r.integer(0, 0);
    counts.newRows = r.integer(0, 1);
    counts.changes = r.integer(0, 4);
    // New files that all lack a date leave the bounds null; the texts then stay empty although
    // newRows is above 0.
    if (counts.newRows > 0 && !r.isNull(0, 2) && !r.isNull(0, 3)) {
        counts.firstNew = r.bytes(0, 2);
        counts.lastNew = r.bytes(0, 3);
    }
    return counts;
}

} // namespace tarnwick::pg
