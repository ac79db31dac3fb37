/*
 * Prepares the server's search function and indexes, and runs Find in Catalogue as SQL on "FILES".
 * run() only turns the query and filter into a WHERE clause, a score expression and their numbered
 * parameters; count() and hits() send these later, so run() must come first. hits() reads one page
 * through read() into rows_, keyed by position, and row() answers from that page without asking
 * the server again. The word index and the search conditions share one expression, which is what
 * lets PostgreSQL use the index.
 */
#include "PgFind.h"

#include "PgSchema.h"

#include <algorithm>

namespace tarnwick {

namespace pg {

// The text whose words the index holds: accents removed, lower case, every
// run of other characters a blank, so the parser cuts it where the table
// files' index does.
const char *const wordsExpression =
    "to_tsvector('simple'::regconfig, tarnwick_find_text(\"File Name\" || ' ' || \"Description\"))";

namespace {
// Whether the query finds a row; nullopt when it failed.
std::optional<bool> exists(Connection &db, const char *sql, const Params &params = {})
{
    Result r = db.exec(sql, params);
    if (!r.ok())
        return std::nullopt;
    return r.rows() > 0;
}

// Runs `sql` under a savepoint, so a role that may not (one that does not own
// "FILES", or may not create extensions) still opens the catalogue: its
// search then goes without that index. False only when the savepoint failed.
bool attempt(Connection &db, const QByteArray &sql, bool *done)
{
    *done = false;
    // Savepoints exist only inside a transaction, so the caller must have begun one. After a
    // failed statement PostgreSQL refuses all others until ROLLBACK TO; that leaves the savepoint
    // standing, hence the RELEASE after it.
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
    // Three answers: true when the extension is there or was made now, false when the server does
    // not offer it or the role may not create it, nullopt when a query or the savepoint failed.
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

bool ensureIndex(Connection &db, const char *name, const QByteArray &definition, bool *ok)
{
    // to_regclass gives NULL for an unknown name, and the WHERE turns that into no row, which is
    // what exists() tests. The name is quoted because it holds blanks and capitals.
    const std::optional<bool> have = exists(db, "SELECT to_regclass($1) IS NOT NULL WHERE to_regclass($1) IS NOT NULL",
                                            {QByteArray("\"") + name + '"'});
    if (!have)
        return false;
    bool made = *have;
    // A refused CREATE INDEX is reported through `ok` as false, while the return value stays true;
    // false is returned only when the server could not be asked or the savepoint failed.
    if (!made && !attempt(db, QByteArray("CREATE INDEX IF NOT EXISTS \"") + name + "\" ON \"FILES\" " + definition,
                          &made))
        return false;
    *ok = made;
    return true;
}
} // namespace

bool prepareFindIndex(Connection &db, QString *problem)
{
    auto fail = [&] {
        if (problem)
            *problem = QStringLiteral("The index of Find in Catalogue cannot be made: %1").arg(db.lastError());
        return false;
    };
    // Once made, the function is kept, and with it the folding chosen at that time. An unaccent
    // extension added later does not change it, so the words already in the index keep matching.
    const std::optional<bool> have = exists(db, "SELECT 1 FROM pg_proc WHERE proname = 'tarnwick_find_text'"
                                                " AND pronamespace = current_schema()::regnamespace");
    if (!have)
        return fail();
    if (!*have) {
        const std::optional<bool> unaccent = extension(db, "unaccent");
        if (!unaccent)
            return fail();
        // unaccent() is only STABLE (its rules could change); this program
        // never changes them, so the index may rely on them.
        const char *folded = *unaccent
            ? "lower(unaccent('unaccent'::regdictionary, $1))"
            : "translate(lower($1), 'àáâãäåçèéêëìíîïñòóôõöøùúûüýÿÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝ',"
              " 'aaaaaaceeeeiiiinoooooouuuuyyaaaaaaceeeeiiiinoooooouuuuy')";
        // With either folding, "Été_v2.TXT" becomes "ete v2 txt": accents and case go first, then
        // each run of characters that are neither letters nor digits becomes one blank. The
        // fallback lists accented capitals as well, since lower() leaves them alone under some
        // locales.
        const QByteArray function =
            QByteArray("CREATE FUNCTION tarnwick_find_text(text) RETURNS text LANGUAGE sql IMMUTABLE"
                       " PARALLEL SAFE AS $$ SELECT regexp_replace(")
            + folded + ", '[^[:alnum:]]+', ' ', 'g') $$";
        bool made = false;
        if (!attempt(db, function, &made))
            return fail();
        if (!made)
            return true;
    }
    bool ok = false;
    // The index must be built on the very expression that run() searches with; PostgreSQL uses an
    // expression index only for a matching expression.
    if (!ensureIndex(db, "FILES find words", QByteArray("USING gin (") + wordsExpression + ")", &ok))
        return fail();
    const std::optional<bool> trigrams = extension(db, "pg_trgm");
    if (!trigrams)
        return fail();
    // This index serves the ILIKE '%part%' conditions, which a word index cannot answer. Its
    // operator class gin_trgm_ops comes with pg_trgm, so without the extension it is not tried.
    if (*trigrams && !ensureIndex(db, "FILES find names", "USING gin (\"File Name\" gin_trgm_ops)", &ok))
        return fail();
    return true;
}

// Makes tsquery text that wants the tokens next to each other in this order. The tokens disk and
// tool of a prefix term give 'disk' <-> 'tool':*, which finds "disk tools" but not "disk new
// tool". Quotes and backslashes are doubled because they have a meaning inside a quoted lexeme.
QByteArray termQuery(const FindTerm &term)
{
    QByteArrayList lexemes;
    for (const QString &token : term.tokens) {
        QByteArray utf8 = token.toUtf8();
        utf8.replace('\\', "\\\\").replace('\'', "''");
        lexemes << '\'' + utf8 + '\'';
    }
    if (term.kind == FindTerm::Kind::Prefix && !lexemes.isEmpty())
        lexemes.back() += ":*";
    return lexemes.join(" <-> ");
}

// Makes a LIKE pattern for names that hold the part as typed: 50%_a becomes %50\%\_a%. The
// backslash must be replaced first, or it would double those added for % and _.
QByteArray containsPattern(const QString &part)
{
    QByteArray utf8 = part.toUtf8();
    utf8.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return '%' + utf8 + '%';
}

} // namespace pg

namespace {
// Pages are cut by OFFSET from separate queries, so files of the same date need a fixed order
// among themselves; the other three columns give it.
constexpr const char *newest = " ORDER BY \"Date\" DESC, \"Source Name\", \"Path Name\", \"File Name\"";
} // namespace

PgFindSearch::PgFindSearch(const Aliases &aliases) : catalogue_(aliases, aliases.catalogueServer()) {}

bool PgFindSearch::open()
{
    if (open_)
        return true;
    for (Table t : {Table::Files, Table::Category, Table::Source})
        if (!catalogue_.open(t)) {
            error_ = catalogue_.lastError();
            return false;
        }
    open_ = true;
    return true;
}

bool PgFindSearch::run(const FindQuery &query, const FindFilter &filter)
{
    // All of the last search goes before open() is tried. If that fails, where_ is still empty,
    // and hits() gives an empty list rather than the old results.
    where_.clear();
    score_.clear();
    params_.clear();
    count_.reset();
    rankedCount_.reset();
    rows_.clear();
    error_.clear();
    nothing_ = filter.allLeftOut;
    bestFirst_ = filter.bestFirst;
    if (!open())
        return false;
    // Stores a value and returns its placeholder, "$1" for the first. Text from the user thus
    // travels as a parameter and never becomes part of the SQL.
    auto param = [&](pg::Param value) {
        params_.push_back(std::move(value));
        return "$" + QByteArray::number(qsizetype(params_.size()));
    };
    const QByteArray words = pg::wordsExpression;
    QByteArrayList conditions;
    QByteArrayList scored;
    // Every term must match, as words or, when it has a name part, anywhere in the file name. Such
    // a first term takes $1 for its words and $2 for its pattern.
    for (const FindTerm &term : query.terms()) {
        const QByteArray q = param(pg::termQuery(term)) + "::tsquery";
        scored << q;
        QByteArray condition = words + " @@ " + q;
        if (!term.namePart.isEmpty())
            condition = "(" + condition + " OR \"File Name\" ILIKE " + param(pg::containsPattern(term.namePart))
                + " ESCAPE '\\')";
        conditions << condition;
    }
    if (!filter.sourceName.isEmpty())
        conditions << "\"Source Name\" = " + param(filter.sourceName);
    for (const QString &left : filter.leftOut)
        conditions << "\"Source Name\" <> " + param(left);
    if (filter.onlyNew)
        conditions << "\"Seen In Last Upload\" = 0";
    if (filter.from.isValid())
        conditions << "\"Date\" >= " + param(filter.from.toString(Qt::ISODate)) + "::date";
    if (filter.to.isValid())
        conditions << "\"Date\" <= " + param(filter.to.toString(Qt::ISODate)) + "::date";
    // '-infinity' lies below any upper bound, so with only `to` set the files holding it would
    // pass; this keeps them out of every search by date.
    if (filter.from.isValid() || filter.to.isValid())
        conditions << "\"Date\" > '-infinity'::date";
    where_ = conditions.isEmpty() ? QByteArray() : " WHERE " + conditions.join(" AND ");
    // The terms are joined by ||, which for tsquery means "or", so each one adds to the rank. The
    // score reuses the placeholders of the WHERE clause and needs no parameters of its own.
    score_ = scored.isEmpty() ? QByteArray("0") : "ts_rank(" + words + ", " + scored.join(" || ") + ")";
    return true;
}

std::optional<pg::Result> PgFindSearch::exec(const QByteArray &sql, const pg::Params &params)
{
    pg::Result result = catalogue_.connection().exec(sql.constData(), params);
    if (!result.ok()) {
        catalogue_.fail();
        error_ = catalogue_.lastError();
        return std::nullopt;
    }
    return result;
}

std::optional<qint64> PgFindSearch::count()
{
    if (count_)
        return count_;
    // A search without any condition counts as finding nothing, not as finding the whole table;
    // hits() does the same.
    if (nothing_ || where_.isEmpty())
        return count_ = 0;
    const auto result = exec("SELECT count(*) FROM \"FILES\"" + where_, params_);
    if (!result)
        return std::nullopt;
    return count_ = result->integer(0, 0);
}

// Limit and offset follow the search's own parameters: with three of those they are $4 and $5. The
// category is picked only for the rows of the page, and its LIMIT 1 is needed because a subquery
// used as a value may not return two rows.
bool PgFindSearch::read(const QByteArray &order, qint64 offset, int limit, qint64 firstPosition)
{
    pg::Params params = params_;
    params.push_back(qint64(limit));
    params.push_back(offset);
    const QByteArray n = QByteArray::number(qsizetype(params.size()));
    const QByteArray sql = "SELECT \"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\","
                           " \"Description\", (SELECT c.\"Category Name\" FROM \"CTGRY\" AS c"
                           " WHERE c.\"Source Name\" = f.\"Source Name\" AND c.\"Path Name\" = f.\"Path Name\""
                           " ORDER BY c.\"Category Name\" LIMIT 1) FROM (" + order + ") AS f"
                           " LIMIT $" + QByteArray::number(qsizetype(params.size()) - 1) + " OFFSET $" + n;
    const auto result = exec(sql, params);
    if (!result)
        return false;
    for (int r = 0; r < result->rows(); ++r) {
        FindRow row;
        row.sourceName = result->text(r, 0);
        row.pathName = result->text(r, 1);
        row.date = pg::dateKeyFromServer(result->bytes(r, 2));
        row.fileName = result->text(r, 3);
        if (!result->isNull(r, 4))
            row.seenInLastUpload = int(result->integer(r, 4));
        row.description = result->text(r, 5);
        row.categoryName = result->text(r, 6);
        row.inTables = true;
        rows_.emplace(firstPosition + r, std::move(row));
    }
    return true;
}

std::optional<std::vector<FindHit>> PgFindSearch::hits(qint64 first, int n)
{
    // Only one page is kept, so a hit is good for row() until the next hits() or run().
    rows_.clear();
    if (nothing_ || where_.isEmpty() || n <= 0 || first < 0)
        return std::vector<FindHit>{};
    const QByteArray select = "SELECT * FROM \"FILES\"" + where_;
    qint64 position = first;
    int left = n;
    // Best first: the newest rankedRows matches by score, the rest after
    // them newest first, where they are in newest order anyway.
    if (bestFirst_) {
        // Counted once for each search, and never above rankedRows; it marks the position where
        // the ranked part ends.
        if (!rankedCount_) {
            const auto counted = exec("SELECT count(*) FROM (" + select + newest + " LIMIT "
                                          + QByteArray::number(FindSearch::rankedRows) + ") AS r",
                                      params_);
            if (!counted)
                return std::nullopt;
            rankedCount_ = counted->integer(0, 0);
        }
        if (position < *rankedCount_) {
            const QByteArray ranked = "SELECT *, " + score_ + " AS score FROM (" + select + newest + " LIMIT "
                + QByteArray::number(FindSearch::rankedRows) + ") AS top ORDER BY score DESC, \"Date\" DESC,"
                  " \"Source Name\", \"Path Name\", \"File Name\"";
            // A page may cross that border. With 20000 ranked, first 19990 and n 50, ten rows come
            // from the ranked list, and the other 40 are read newest first from offset 20000.
            const int take = int(std::min<qint64>(left, *rankedCount_ - position));
            if (!read(ranked, position, take, position))
                return std::nullopt;
            position += take;
            left -= take;
        }
    }
    if (left > 0 && !read(select + newest, position, left, position))
        return std::nullopt;
    std::vector<FindHit> found;
    for (const auto &entry : rows_)
        found.push_back({0, entry.first});
    return found;
}

std::optional<FindRow> PgFindSearch::row(const FindHit &hit)
{
    // Nothing is read here: a position outside the page last read gives nullopt.
    const auto it = rows_.find(hit.id);
    if (it == rows_.end())
        return std::nullopt;
    return it->second;
}

QString PgFindSearch::internetAddress(const QString &sourceName)
{
    const Lookup<SourceRecord> record = catalogue_.sourceByName(sourceName);
    // An unknown source gives an empty address.
    return record ? record->internetAddress : QString();
}

} // namespace tarnwick
