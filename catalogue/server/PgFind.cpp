#include "catalogue/server/PgFind.h"

#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFindIndex.h"
#include "catalogue/server/PgSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tarnwick {

namespace pg {

namespace {
// The server evaluates a chain of <-> one operator deep into the stack per
// word, and a long phrase exhausts it: longer phrases are halves in
// parentheses, which match the same.
QByteArray phrase(const QByteArrayList &lexemes, qsizetype from, qsizetype to)
{
    constexpr qsizetype flat = 64;
    if (to - from <= flat)
        return lexemes.mid(from, to - from).join(" <-> ");
    const qsizetype middle = from + (to - from) / 2;
    return '(' + phrase(lexemes, from, middle) + ") <-> (" + phrase(lexemes, middle, to) + ')';
}
} // namespace

QByteArray termQuery(const FindTerm &term)
{
    QByteArrayList lexemes;
    for (const QString &token : term.tokens) {
        QByteArray utf8 = token.toUtf8();
        if (utf8.size() > longestWord)
            return {};
        utf8.replace('\\', "\\\\").replace('\'', "''");
        lexemes << '\'' + utf8 + '\'';
    }
    if (term.kind == FindTerm::Kind::Prefix && !lexemes.isEmpty())
        lexemes.back() += ":*";
    return phrase(lexemes, 0, lexemes.size());
}

QByteArray containsPattern(const QString &part)
{
    QByteArray utf8 = part.toUtf8();
    utf8.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return '%' + utf8 + '%';
}

} // namespace pg

namespace {
constexpr const char *newest = " ORDER BY w.\"Date\" DESC, w.\"Source Name\", w.\"Path Name\", w.\"File Name\"";
// The same order in a form no index gives (a day added to every date), so
// the matches are found through the words and then sorted.
constexpr const char *newestSorted =
    " ORDER BY w.\"Date\" + 1 DESC, w.\"Source Name\", w.\"Path Name\", w.\"File Name\"";
// A column order, from a fixed list (never a value of the user's): the
// column, then newest first, as the table files sort.
QByteArray columnOrder(FindSort sort, bool descending)
{
    const QByteArray direction = descending ? " DESC" : " ASC";
    const QByteArray ties = ", w.\"Source Name\", w.\"Path Name\", w.\"File Name\"";
    switch (sort) {
    case FindSort::Source:
        return " ORDER BY w.\"Source Name\"" + direction + ", w.\"Date\" DESC" + ties;
    case FindSort::Category:
        return " ORDER BY COALESCE((SELECT c.\"Category Name\" FROM \"CTGRY\" AS c"
               " WHERE c.\"Source Name\" = w.\"Source Name\" AND c.\"Path Name\" = w.\"Path Name\""
               " ORDER BY c.\"Category Name\" LIMIT 1), '')"
            + direction + ", w.\"Date\" DESC" + ties;
    case FindSort::Name:
        return " ORDER BY w.\"File Name\"" + direction + ", w.\"Date\" DESC" + ties;
    case FindSort::Date:
        return " ORDER BY w.\"Date\"" + direction + ties;
    case FindSort::None:
        break;
    }
    return {};
}
// The rows of the pages a window keeps (eight of 128).
constexpr std::size_t keptRows = 1024;
constexpr const char *newestOfTop =
    " ORDER BY score DESC, top.\"Date\" DESC, top.\"Source Name\", top.\"Path Name\", top.\"File Name\"";
} // namespace

PgFindSearch::PgFindSearch(const Aliases &aliases)
    : catalogue_(std::make_unique<PgCatalogue>(aliases, aliases.catalogueServer()))
{
}

PgFindSearch::~PgFindSearch() = default;

bool PgFindSearch::open()
{
    if (open_)
        return true;
    for (Table t : {Table::Files, Table::Category, Table::Source})
        if (!catalogue_->open(t)) {
            error_ = catalogue_->lastError();
            return false;
        }
    // Compiling a plan takes longer than any search it would speed up.
    catalogue_->connection().run("SET jit = off");
    tokens_ = std::make_unique<OwnFindTokens>();
    if (!tokens_->tokens()) {
        error_ = tokens_->lastError();
        return false;
    }
    open_ = true;
    return true;
}

bool PgFindSearch::run(const QString &text, const FindFilter &filter)
{
    filter_ = filter;
    count_.reset();
    rankedCount_.reset();
    rows_.clear();
    error_.clear();
    if (!open())
        return false;
    query_ = FindQuery::parse(text, *tokens_->tokens());
    return plan(filter);
}

bool PgFindSearch::plan(const FindFilter &filter)
{
    from_.clear();
    where_.clear();
    probeWhere_.clear();
    order_.clear();
    score_.clear();
    params_.clear();
    nothing_ = filter.allLeftOut;
    bestFirst_ = filter.bestFirst && filter.sortBy == FindSort::None;
    // Asked each time: the indexer makes the table when it can.
    pg::Connection &db = catalogue_->connection();
    const auto failed = [this] {
        catalogue_->fail();
        error_ = catalogue_->lastError();
        return false;
    };
    const std::optional<pg::FindTableState> state = pg::findTableState(db);
    if (!state)
        return failed();
    QByteArray words;
    behind_ = false;
    if (*state == pg::FindTableState::Ours) {
        // A table made anew is empty until the indexer has been by: the
        // search reads FILES meanwhile.
        const auto empty = exec(QByteArray("SELECT NOT EXISTS (SELECT 1 FROM ") + pg::findTable
                                    + ") AND EXISTS (SELECT 1 FROM \"FILES\")",
                                {});
        if (!empty)
            return false;
        behind_ = empty->bytes(0, 0) == "t";
    }
    if (*state == pg::FindTableState::Ours && !behind_) {
        // The index alone: it holds each file's new mark as of its last
        // pass. A row that FILES no longer has stays in it only until the
        // next pass, and the page shows it as gone.
        words = "w.\"Words\"";
        from_ = QByteArray(" FROM ") + pg::findTable + " AS w";
        newMark_ = "w.\"New\"";
    } else {
        // The words made here as the pass makes them.
        const std::optional<bool> unaccent = pg::hasUnaccent(db);
        if (!unaccent)
            return failed();
        from_ = " FROM \"FILES\" AS w";
        words = pg::wordsOf("w.\"File Name\"", "w.\"Description\"", *unaccent);
        newMark_ = "w.\"Seen In Last Upload\" = 0";
        order_ = newest; // every row is read anyway
    }
    auto param = [&](pg::Param value) {
        params_.push_back(std::move(value));
        return "$" + QByteArray::number(qsizetype(params_.size()));
    };
    QByteArrayList conditions;
    QByteArrayList scored;
    namePart_ = false;
    for (const FindTerm &term : query_.terms()) {
        const QByteArray tsquery = pg::termQuery(term);
        QByteArray condition = "false";
        if (!tsquery.isEmpty()) {
            const QByteArray q = param(tsquery) + "::tsquery";
            scored << q;
            condition = words + " @@ " + q;
        }
        namePart_ = namePart_ || !term.namePart.isEmpty();
        if (!term.namePart.isEmpty())
            condition = "(" + condition + " OR w.\"File Name\" ILIKE " + param(pg::containsPattern(term.namePart))
                + " ESCAPE '\\')";
        conditions << condition;
    }
    if (!filter.sourceName.isEmpty())
        conditions << "w.\"Source Name\" = " + param(filter.sourceName);
    for (const QString &left : filter.leftOut)
        conditions << "w.\"Source Name\" <> " + param(left);

    if (filter.from.isValid())
        conditions << "w.\"Date\" >= " + param(filter.from.toString(Qt::ISODate)) + "::date";
    if (filter.to.isValid())
        conditions << "w.\"Date\" <= " + param(filter.to.toString(Qt::ISODate)) + "::date";
    if (filter.from.isValid() || filter.to.isValid())
        conditions << "w.\"Date\" > '-infinity'::date";
    // The bounded count that picks the reading order leaves the marks out:
    // among many matches the newest new ones are near, and testing a mark
    // costs a row's read for each match counted.
    probeWhere_ = conditions.isEmpty() ? QByteArray() : " WHERE " + conditions.join(" AND ");
    if (filter.onlyNew && !conditions.isEmpty())
        conditions << newMark_;
    where_ = conditions.isEmpty() ? QByteArray() : " WHERE " + conditions.join(" AND ");
    if (filter.sortBy != FindSort::None)
        order_ = columnOrder(filter.sortBy, filter.descending);
    score_ = scored.isEmpty() ? QByteArray("0") : "ts_rank(" + words + ", " + scored.join(" || ") + ")";
    return true;
}

std::optional<pg::Result> PgFindSearch::exec(const QByteArray &sql, const pg::Params &params)
{
    pg::Result result = catalogue_->connection().exec(sql.constData(), params);
    if (!result.ok()) {
        catalogue_->fail();
        error_ = catalogue_->lastError();
        return std::nullopt;
    }
    return result;
}

std::optional<qint64> PgFindSearch::estimated(const QByteArray &select)
{
    const auto plan = exec("EXPLAIN (FORMAT JSON) " + select, params_);
    if (!plan)
        return std::nullopt;
    const QJsonArray top = QJsonDocument::fromJson(plan->bytes(0, 0)).array();
    const QJsonValue rows = top.at(0).toObject().value(QLatin1String("Plan")).toObject().value(QLatin1String("Plan Rows"));
    return rows.isDouble() ? std::optional<qint64>(qint64(rows.toDouble())) : std::optional<qint64>(sortBelow_);
}

std::optional<qint64> PgFindSearch::count()
{
    if (count_)
        return count_;
    if (nothing_ || where_.isEmpty())
        return count_ = 0;
    const auto result = exec("SELECT count(*)" + from_ + where_, params_);
    if (!result)
        return std::nullopt;
    return count_ = result->integer(0, 0);
}

namespace {
constexpr const char *shown = "SELECT w.\"Source Name\", w.\"Path Name\", w.\"Date\", w.\"File Name\"";
} // namespace

bool PgFindSearch::read(const QByteArray &order, qint64 offset, int limit, qint64 firstPosition)
{
    pg::Params params = params_;
    params.push_back(qint64(limit));
    params.push_back(offset);
    const QByteArray n = QByteArray::number(qsizetype(params.size()));
    // The page's files, looked up by key; a key FILES no longer has shows as gone.
    const QByteArray sql = "SELECT r.\"Source Name\", r.\"Path Name\", r.\"Date\", r.\"File Name\","
                           " f.\"Seen In Last Upload\", f.\"Description\", (SELECT c.\"Category Name\" FROM \"CTGRY\" AS c"
                           " WHERE c.\"Source Name\" = r.\"Source Name\" AND c.\"Path Name\" = r.\"Path Name\""
                           " ORDER BY c.\"Category Name\" LIMIT 1), f.\"Date\" IS NOT NULL FROM (" + order + " LIMIT $"
        + QByteArray::number(qsizetype(params.size()) - 1) + " OFFSET $" + n + ") AS r"
          " LEFT JOIN LATERAL (SELECT x.\"Seen In Last Upload\", x.\"Description\", x.\"Date\" FROM \"FILES\" AS x"
          " WHERE x.\"Source Name\" = r.\"Source Name\" AND x.\"Path Name\" = r.\"Path Name\""
          " AND x.\"Date\" = r.\"Date\" AND x.\"File Name\" = r.\"File Name\" OFFSET 0) AS f ON true";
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
        row.inTables = result->bytes(r, 7) == "t";
        rows_.emplace(firstPosition + r, std::move(row));
    }
    return true;
}

std::optional<std::vector<FindHit>> PgFindSearch::hits(qint64 first, int n)
{
    if (query_.isEmpty() || nothing_ || where_.isEmpty() || n <= 0 || first < 0)
        return std::vector<FindHit>{};
    // Kept for row(): a few pages' worth, as a window shows them.
    if (rows_.size() > keptRows)
        rows_.clear();
    // Few matches are found through the words and sorted; among many, the
    // newest are read in date order until the page is full. Left to itself
    // the planner misjudges how many rows a name part leaves, and reads in
    // date order past a few matches to the oldest.
    if (order_.isEmpty()) {
        // The server's own estimate of the word matches is close, and far
        // cheaper than counting them; not so for a name part, where a
        // wrong guess would read the whole table in date order.
        std::optional<qint64> estimate;
        if (!namePart_ && sortBelow_ == FindSearch::rankedRows) {
            estimate = estimated("SELECT 1 FROM " + QByteArray(pg::findTable) + " AS w" + probeWhere_);
            if (!estimate)
                return std::nullopt;
        }
        if (estimate && (*estimate < sortBelow_ / 4 || *estimate > sortBelow_ * 4)) {
            order_ = *estimate < sortBelow_ ? newestSorted : newest;
        } else {
            const int limit = std::max(sortBelow_, FindSearch::rankedRows);
            const auto probed = exec("SELECT count(*) FROM (SELECT 1 FROM " + QByteArray(pg::findTable) + " AS w"
                                         + probeWhere_ + " LIMIT " + QByteArray::number(limit) + ") AS p",
                                     params_);
            if (!probed)
                return std::nullopt;
            const qint64 probe = probed->integer(0, 0);
            order_ = probe < sortBelow_ ? newestSorted : newest;
            if (probeWhere_ == where_)
                rankedCount_ = std::min<qint64>(probe, FindSearch::rankedRows);
        }
    }
    const QByteArray select = shown + from_ + where_;
    qint64 position = first;
    int left = n;
    // Best first: the newest rankedRows matches by score, the rest after
    // them newest first, where they are in newest order anyway.
    if (bestFirst_) {
        const QByteArray top = " LIMIT " + QByteArray::number(FindSearch::rankedRows);
        if (!rankedCount_) {
            // How many there are up to the bound, in whatever order is cheapest.
            const auto counted = exec("SELECT count(*) FROM (SELECT 1" + from_ + where_ + top + ") AS r", params_);
            if (!counted)
                return std::nullopt;
            rankedCount_ = counted->integer(0, 0);
        }
        if (position < *rankedCount_) {
            const QByteArray ranked = "SELECT * FROM (" + QByteArray(shown) + ", " + score_ + " AS score" + from_ + where_
                + order_ + top + ") AS top" + newestOfTop;
            const int take = int(std::min<qint64>(left, *rankedCount_ - position));
            if (!read(ranked, position, take, position))
                return std::nullopt;
            position += take;
            left -= take;
        }
    }
    if (left > 0 && !read(select + order_, position, left, position))
        return std::nullopt;
    std::vector<FindHit> found;
    for (auto it = rows_.lower_bound(first); it != rows_.end() && it->first < first + n; ++it)
        found.push_back({it->first, 0, it->first});
    return found;
}

std::optional<FindRow> PgFindSearch::row(const FindHit &hit)
{
    if (hit.position < 0 || hit.id != hit.position)
        return std::nullopt;
    auto it = rows_.find(hit.position);
    if (it == rows_.end()) {
        if (!hits(hit.position, 1))
            return std::nullopt;
        it = rows_.find(hit.position);
    }
    if (it == rows_.end())
        return std::nullopt;
    return it->second;
}

QString PgFindSearch::internetAddress(const QString &sourceName)
{
    const Lookup<SourceRecord> record = catalogue_->sourceByName(sourceName);
    return record ? record->internetAddress : QString();
}

} // namespace tarnwick
