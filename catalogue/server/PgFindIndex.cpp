#include "catalogue/server/PgFindIndex.h"

#include "catalogue/server/PgSchema.h"

namespace tarnwick {

namespace pg {

const char *const findTable = "tarnwick_find";

namespace {
// The advisory lock a pass holds while it writes the index.
constexpr int findLock = 1952543344;

std::optional<bool> exists(Connection &db, const char *sql, const Params &params = {})
{
    Result r = db.exec(sql, params);
    if (!r.ok())
        return std::nullopt;
    return r.rows() > 0;
}

// Runs `sql` under a savepoint, so what a role may not do leaves the
// transaction good. False only when the savepoint itself failed.
bool attempt(Connection &db, const QByteArray &sql, bool *done)
{
    *done = false;
    if (!db.run("SAVEPOINT tarnwick_find"))
        return false;
    if (db.run(sql.constData())) {
        *done = true;
        return db.run("RELEASE SAVEPOINT tarnwick_find");
    }
    return db.run("ROLLBACK TO SAVEPOINT tarnwick_find") && db.run("RELEASE SAVEPOINT tarnwick_find");
}

// The extension is there, made now if the server has it and the role may.
std::optional<bool> extension(Connection &db, const char *name)
{
    const std::optional<bool> have = exists(db, "SELECT 1 FROM pg_extension WHERE extname = $1", {name});
    if (!have || *have)
        return have;
    const std::optional<bool> offered = exists(db, "SELECT 1 FROM pg_available_extensions WHERE name = $1", {name});
    if (!offered || !*offered)
        return offered;
    bool made = false;
    if (!attempt(db, QByteArray("CREATE EXTENSION IF NOT EXISTS ") + name, &made))
        return std::nullopt;
    return made;
}
} // namespace

namespace {
// Each row a search shows names the first category of its source with its
// path, which CTGRY's key (source, name) cannot find without reading every
// category of the source. Looked for first: making it, even when it is
// there, would wait for every import's writes to CTGRY.
bool categoryPaths(Connection &db)
{
    const std::optional<bool> there =
        exists(db, "SELECT 1 WHERE to_regclass($1) IS NOT NULL", {QByteArray(findTable) + "_paths"});
    if (!there)
        return false;
    bool made = false;
    return *there
        || attempt(db,
                   QByteArray("CREATE INDEX IF NOT EXISTS ") + findTable
                       + "_paths ON \"CTGRY\" (\"Source Name\", \"Path Name\", \"Category Name\")",
                   &made);
}
} // namespace

std::optional<FindTableState> findTableState(Connection &db)
{
    // The columns of the index, and whether it has the new marks (an index
    // made by an earlier version of this program has not).
    Result r = db.exec(
        "SELECT c.relkind = 'r' AND count(a.attname) FILTER (WHERE"
        " (a.attname, format_type(a.atttypid, NULL)) IN (('Source Name', 'text'), ('Path Name', 'text'),"
        " ('Date', 'date'), ('File Name', 'text'), ('Words', 'tsvector'))) = 5,"
        " count(a.attname), count(a.attname) FILTER (WHERE a.attname = 'New'"
        " AND format_type(a.atttypid, NULL) = 'boolean')"
        " FROM pg_class AS c LEFT JOIN pg_attribute AS a ON a.attrelid = c.oid AND a.attnum > 0"
        " AND NOT a.attisdropped WHERE c.oid = to_regclass($1) GROUP BY c.relkind",
        {findTable});
    if (!r.ok())
        return std::nullopt;
    if (r.rows() == 0)
        return FindTableState::Missing;
    if (r.bytes(0, 0) != "t")
        return FindTableState::Foreign;
    if (r.integer(0, 1) == 6 && r.integer(0, 2) == 1)
        return FindTableState::Ours;
    return r.integer(0, 1) == 5 ? FindTableState::Older : FindTableState::Foreign;
}

std::optional<bool> hasUnaccent(Connection &db)
{
    return exists(db, "SELECT 1 FROM pg_extension WHERE extname = 'unaccent'");
}

QByteArray wordsOf(const QByteArray &fileName, const QByteArray &description, bool unaccent)
{
    // Only a long description is cut: most are far shorter, and their
    // length in bytes is known without reading them.
    const QByteArray most = QByteArray::number(wordsCharacters);
    const QByteArray text = fileName + " || ' ' || CASE WHEN octet_length(" + description + ") <= " + most + " THEN "
        + description + " ELSE left(" + description + ", " + most + ") END";
    // Every run of other characters a blank, so the parser cuts the text
    // where the table files' index does ("vbrun300.zip" is two words).
    const QByteArray folded = unaccent
        ? "lower(unaccent('unaccent'::regdictionary, " + text + "))"
        : "translate(lower(" + text + "), 'àáâãäåçèéêëìíîïñòóôõöøùúûüýÿ',"
          " 'aaaaaaceeeeiiiinoooooouuuuyy')";
    return "to_tsvector('simple'::regconfig, regexp_replace(" + folded + ", '[^[:alnum:]]+', ' ', 'g'))";
}

bool prepareFindIndex(Connection &db)
{
    const auto fail = [] { return false; };
    const std::optional<FindTableState> state = findTableState(db);
    if (!state)
        return fail();
    bool made = false;
    if (*state == FindTableState::Older
        && !attempt(db, QByteArray("DROP TABLE ") + findTable, &made))
        return fail();
    if (*state == FindTableState::Older && !made)
        return true;
    if (!categoryPaths(db))
        return fail();
    if (*state == FindTableState::Ours || *state == FindTableState::Foreign)
        return true;
    if (!extension(db, "unaccent"))
        return fail();
    // Unlogged: the index is made again from FILES whenever it is lost, so
    // the server need not write its rows twice; after a crash the server
    // empties it, and the indexer fills it again.
    const QByteArray table = QByteArray("CREATE UNLOGGED TABLE ") + findTable
        + " (\"Source Name\" text COLLATE \"C\" NOT NULL, \"Path Name\" text COLLATE \"C\" NOT NULL,"
          " \"Date\" date NOT NULL, \"File Name\" text COLLATE \"C\" NOT NULL, \"New\" boolean NOT NULL,"
          " \"Words\" tsvector NOT NULL, PRIMARY KEY (\"Source Name\", \"Path Name\", \"Date\", \"File Name\"))"
          // Room on each page for a row's next version, so a pass that
          // changes a new mark writes no index entry (a "HOT" update).
          " WITH (fillfactor = 50)";
    if (!attempt(db, table, &made))
        return fail();
    if (!made)
        return true;
    return makeSearchIndexes(db);
}

namespace {
struct SearchIndex {
    const char *suffix;
    const char *definition; // after "ON tarnwick_find"
    bool trigrams;          // needs pg_trgm
};
// The date alone: the few rows of a day are sorted by their key as they
// come (an incremental sort), and one entry a day and row is a twelfth of
// an index of the whole key.
constexpr SearchIndex searchIndexes[] = {
    {"_words", " USING gin (\"Words\")", false},
    {"_dates", " (\"Date\")", false},
    {"_names", " USING gin (\"File Name\" gin_trgm_ops)", true},
};

QByteArray indexName(const SearchIndex &index)
{
    return findTable + QByteArray(index.suffix);
}
} // namespace

bool makeSearchIndexes(Connection &db)
{
    const std::optional<bool> trigrams = extension(db, "pg_trgm");
    if (!trigrams)
        return false;
    bool made = false;
    // The whole key in date order, as an earlier version of this program made it.
    if (!attempt(db, QByteArray("DROP INDEX IF EXISTS ") + findTable + "_newest", &made))
        return false;
    for (const SearchIndex &index : searchIndexes) {
        if (index.trigrams && !*trigrams)
            continue;
        if (!attempt(db, "CREATE INDEX IF NOT EXISTS " + indexName(index) + " ON " + findTable + index.definition,
                     &made))
            return false;
    }
    return true;
}

std::optional<bool> searchIndexesMissing(Connection &db)
{
    const std::optional<bool> trigrams = exists(db, "SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'");
    if (!trigrams)
        return std::nullopt;
    for (const SearchIndex &index : searchIndexes) {
        if (index.trigrams && !*trigrams)
            continue;
        const std::optional<bool> there = exists(db, "SELECT 1 WHERE to_regclass($1) IS NOT NULL", {indexName(index)});
        if (!there)
            return std::nullopt;
        if (!*there)
            return true;
    }
    return false;
}

bool dropSearchIndexes(Connection &db)
{
    for (const SearchIndex &index : searchIndexes)
        if (!db.run(("DROP INDEX IF EXISTS " + indexName(index)).constData()))
            return false;
    return true;
}

} // namespace pg

namespace {
constexpr const char *key = "\"Path Name\", \"Date\", \"File Name\"";
constexpr const char *keyDescending = "\"Path Name\" DESC, \"Date\" DESC, \"File Name\" DESC";
} // namespace

PgFindCatchUp::PgFindCatchUp(const Aliases &aliases) : catalogue_(aliases, aliases.catalogueServer()) {}

QString PgFindCatchUp::where() const
{
    return QStringLiteral("The table %1 of %2").arg(QLatin1String(pg::findTable), catalogue_.serverName());
}

bool PgFindCatchUp::fail()
{
    const QByteArray state = catalogue_.connection().lastSqlState();
    damaged_ = state == "XX001" || state == "XX002";
    catalogue_.fail();
    error_ = catalogue_.lastError();
    return false;
}

// Opening the tables connects and makes what is missing, once a pass.
bool PgFindCatchUp::connect()
{
    if (!connected_)
        connected_ = catalogue_.open(Table::Files);
    return connected_;
}

bool PgFindCatchUp::tryLock()
{
    // A pass that cannot connect says so in open().
    if (!connect())
        return true;
    pg::Result r = catalogue_.connection().exec("SELECT pg_try_advisory_lock($1, 0)", {pg::findLock});
    return !r.ok() || r.bytes(0, 0) == "t";
}

bool PgFindCatchUp::open(bool remake, bool *remade)
{
    *remade = false;
    error_.clear();
    damaged_ = false;
    const auto refused = [&](const QString &why) {
        error_ = why;
        return false;
    };
    if (!connect())
        return refused(catalogue_.lastError());
    pg::Connection &db = catalogue_.connection();
    const std::optional<pg::FindTableState> state = pg::findTableState(db);
    if (!state)
        return fail();
    if (*state == pg::FindTableState::Missing || *state == pg::FindTableState::Older)
        return refused(QStringLiteral("%1 cannot be made; searches read the table FILES.").arg(where()));
    if (*state == pg::FindTableState::Foreign)
        return refused(
            QStringLiteral("%1 is not the index of Find in Catalogue; searches read the table FILES.").arg(where()));
    const std::optional<bool> unaccent = pg::hasUnaccent(db);
    if (!unaccent)
        return fail();
    unaccent_ = *unaccent;
    if (remake && !db.run((QByteArray("TRUNCATE ") + pg::findTable).constData()))
        return fail();
    // Only the table's owner may drop and make its indexes.
    pg::Result empty = db.exec("SELECT NOT EXISTS (SELECT 1 FROM " + QByteArray(pg::findTable)
                                   + ") AND pg_has_role((SELECT relowner FROM pg_class WHERE oid = to_regclass($1)),"
                                     " 'USAGE')",
                               {pg::findTable});
    if (!empty.ok())
        return fail();
    if (empty.bytes(0, 0) == "t" && !pg::dropSearchIndexes(db))
        return fail();
    // Large catch-ups add many rows at once: fewer, larger merges of the
    // words index's list of pending entries.
    db.run("SET gin_pending_list_limit = '64MB'");
    db.run("SET work_mem = '128MB'");
    // Each window's statement is planned anew; compiling it would cost more.
    db.run("SET jit = off");
    return indexesWhenComplete();
}

// Makes the indexes searches read where they are missing, once every source
// of FILES has rows in the table.
bool PgFindCatchUp::indexesWhenComplete()
{
    pg::Connection &db = catalogue_.connection();
    const std::optional<bool> missing = pg::searchIndexesMissing(db);
    if (!missing)
        return fail();
    if (!*missing)
        return true;
    // The sources of FILES, one look-up each in its key.
    const QByteArray behind = "WITH RECURSIVE s AS (SELECT min(\"Source Name\") AS n FROM \"FILES\""
                              " UNION ALL SELECT (SELECT min(f.\"Source Name\") FROM \"FILES\" AS f"
                              " WHERE f.\"Source Name\" > s.n) FROM s WHERE s.n IS NOT NULL)"
                              " SELECT EXISTS (SELECT 1 FROM s WHERE s.n IS NOT NULL AND NOT EXISTS"
                              " (SELECT 1 FROM " + QByteArray(pg::findTable) + " AS w WHERE w.\"Source Name\" = s.n))";
    pg::Result r = db.exec(behind.constData());
    if (!r.ok())
        return fail();
    if (r.bytes(0, 0) == "t")
        return true;
    pg::Transaction transaction(db);
    if (!transaction.active() || !pg::makeSearchIndexes(db) || !transaction.commit())
        return fail();
    return true;
}

std::optional<std::map<QString, FindCounts>> PgFindCatchUp::counts(const char *sql)
{
    pg::Result r = catalogue_.connection().exec(sql);
    if (!r.ok()) {
        fail();
        return std::nullopt;
    }
    std::map<QString, FindCounts> counts;
    for (int i = 0; i < r.rows(); ++i)
        counts[r.text(i, 0)] = FindCounts{r.integer(i, 1), r.integer(i, 2)};
    return counts;
}

std::optional<std::map<QString, FindCounts>> PgFindCatchUp::tableCounts()
{
    return counts("SELECT \"Source Name\", count(*), count(*) FILTER (WHERE \"Seen In Last Upload\" = 0)"
                  " FROM \"FILES\" GROUP BY 1");
}

std::optional<std::map<QString, FindCounts>> PgFindCatchUp::indexCounts()
{
    static const QByteArray sql = QByteArray("SELECT \"Source Name\", count(*), count(*) FILTER (WHERE \"New\") FROM ")
        + pg::findTable + " GROUP BY 1";
    return counts(sql.constData());
}

bool PgFindCatchUp::dropAll()
{
    if (!catalogue_.connection().run((QByteArray("TRUNCATE ") + pg::findTable).constData()))
        return fail();
    error_.clear();
    return true;
}

// The source's rows go through in key order, a window of rows at a time,
// each window one statement (and one commit) that adds what the index lacks
// and removes what "FILES" no longer has between the window's bounds. Both
// look rows up by key in the other table's primary key, never in the
// window itself, which the planner cannot count and would scan once a row.
bool PgFindCatchUp::catchUp(const QString &sourceName, const std::function<bool()> &keepGoing)
{
    stats_ = Stats();
    error_.clear();
    damaged_ = false;
    pg::Connection &db = catalogue_.connection();
    const QByteArray t = pg::findTable;
    const QByteArray after = "(\"Source Name\", " + QByteArray(key) + ") > ($1, $3, $4::date, $5)";
    // The index's rows after a key given in parameters $n, $n+1, $n+2.
    auto wAfter = [](int n) {
        return "(w.\"Source Name\", w.\"Path Name\", w.\"Date\", w.\"File Name\") > ($1, $" + QByteArray::number(n)
            + ", $" + QByteArray::number(n + 1) + "::date, $" + QByteArray::number(n + 2) + ")";
    };
    // The window's rows of the index, each with its file's row looked up:
    // gone when FILES has none, its mark changed when FILES says otherwise.
    auto window = [&](bool first) {
        return "WITH chunk AS (SELECT " + QByteArray(key) + ", \"Description\","
            " coalesce(\"Seen In Last Upload\" = 0, false) AS fresh FROM \"FILES\""
            " WHERE \"Source Name\" = $1" + (first ? QByteArray() : " AND " + after)
            + " ORDER BY \"Source Name\", " + key + " LIMIT $2),"
            " last AS (SELECT " + key + " FROM chunk ORDER BY " + keyDescending + " LIMIT 1),"
            " look AS (SELECT w.ctid AS at, w.\"New\", f.found, f.fresh FROM " + t + " AS w"
            " LEFT JOIN LATERAL (SELECT true AS found, coalesce(x.\"Seen In Last Upload\" = 0, false) AS fresh"
            " FROM \"FILES\" AS x WHERE x.\"Source Name\" = $1 AND x.\"Path Name\" = w.\"Path Name\""
            " AND x.\"Date\" = w.\"Date\" AND x.\"File Name\" = w.\"File Name\" OFFSET 0) AS f ON true"
            " WHERE w.\"Source Name\" = $1" + (first ? QByteArray() : " AND " + wAfter(3))
            + " AND (w.\"Path Name\", w.\"Date\", w.\"File Name\") <= (SELECT " + key + " FROM last)),"
              " gone AS (DELETE FROM " + t + " AS w USING look WHERE w.ctid = look.at AND look.found IS NULL"
              " RETURNING 1),"
              " marked AS (UPDATE " + t + " AS w SET \"New\" = look.fresh FROM look WHERE w.ctid = look.at"
              " AND look.found AND look.\"New\" <> look.fresh RETURNING 1),"
              " added AS (INSERT INTO " + t + " SELECT $1, c.\"Path Name\", c.\"Date\", c.\"File Name\", c.fresh, "
            + pg::wordsOf("c.\"File Name\"", "c.\"Description\"", unaccent_) + " FROM chunk AS c"
              " WHERE NOT EXISTS (SELECT 1 FROM " + t + " AS w WHERE w.\"Source Name\" = $1"
              " AND w.\"Path Name\" = c.\"Path Name\" AND w.\"Date\" = c.\"Date\" AND w.\"File Name\" = c.\"File Name\""
              // A look-up by the whole key for each row: as a join, a source
              // the statistics do not know yet made the server scan all of its
              // rows in the index for each row of the window.
              " OFFSET 0)"
              " RETURNING 1)"
              " SELECT (SELECT count(*) FROM chunk), (SELECT count(*) FROM added), (SELECT count(*) FROM gone),"
              " (SELECT count(*) FROM marked), l.\"Path Name\", l.\"Date\", l.\"File Name\""
              " FROM (SELECT 1) AS one LEFT JOIN last AS l ON true";
    };
    const QByteArray firstWindow = window(true);
    const QByteArray nextWindow = window(false);
    pg::Params params{sourceName, qint64(rowsPerCommit_), QByteArray(), QByteArray(), QByteArray()};
    bool first = true;
    for (;;) {
        if (keepGoing && !keepGoing())
            return false;
        pg::Result r = db.exec(first ? firstWindow.constData() : nextWindow.constData(),
                               first ? pg::Params(params.begin(), params.begin() + 2) : params);
        if (!r.ok())
            return fail();
        ++stats_.commits;
        stats_.added += r.integer(0, 1);
        stats_.removed += r.integer(0, 2);
        stats_.marksChanged += r.integer(0, 3);
        const qint64 read = r.integer(0, 0);
        if (read > 0) {
            params[2] = r.bytes(0, 4);
            params[3] = r.bytes(0, 5);
            params[4] = r.bytes(0, 6);
            first = false;
        }
        if (read < rowsPerCommit_)
            break;
    }
    if (keepGoing && !keepGoing())
        return false;
    // Rows after the last file of the source (all of them when it has none).
    const QByteArray rest = "DELETE FROM " + t + " AS w WHERE w.\"Source Name\" = $1"
        + (first ? QByteArray() : " AND " + wAfter(2));
    pg::Result r = db.exec(rest.constData(), first ? pg::Params{sourceName}
                                                   : pg::Params{sourceName, params[2], params[3], params[4]});
    if (!r.ok())
        return fail();
    stats_.removed += r.affectedRows();
    // What is still in the indexes' lists of pending entries goes into
    // them now, not at the next vacuum: searches read those lists whole.
    // Only the table's owner may; for other roles autovacuum does it.
    const QByteArray clean = "SELECT gin_clean_pending_list(indexrelid) FROM pg_index AS i JOIN pg_class AS c"
                             " ON c.oid = i.indexrelid JOIN pg_am AS a ON a.oid = c.relam"
                             " WHERE i.indrelid = to_regclass($1) AND a.amname = 'gin'"
                             " AND pg_has_role(c.relowner, 'USAGE')";
    db.run(clean.constData(), {t});
    return indexesWhenComplete();
}

} // namespace tarnwick
