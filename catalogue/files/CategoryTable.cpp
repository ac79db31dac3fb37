/*
 * Reads and writes the rows of ctgry.CTGRY through the connection of the catalogue it was given.
 * Both queries start from one column list and turn rows into records with one reader. Reads hand
 * their result to the catalogue's reported(), writes end in its succeed() or fail(), so the
 * outcome of each call passes through the catalogue.
 */
#include "catalogue/files/CategoryTable.h"

namespace tarnwick {

namespace {
CategoryRecord readCategory(const Statement &row)
{
    // The positions follow the column order of selectFields; change the two together.
    return {row.text(0), row.text(1), row.text(2), row.text(3)};
}

constexpr const char *selectFields =
    "SELECT \"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\""
    " FROM ctgry.CTGRY";
} // namespace

std::optional<std::vector<CategoryRecord>> CategoryTable::ofSource(const QString &sourceName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields)
         + " WHERE \"Source Name\" = ?1 ORDER BY \"Source Name\", \"Category Name\"")
            .constData());
    query.bind(1, sourceName);
    auto records = collectRows<CategoryRecord>(query, readCategory);
    return cat_.reported(std::move(records));
}

Lookup<CategoryRecord> CategoryTable::find(const QString &sourceName, const QString &categoryName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields) + " WHERE \"Source Name\" = ?1 AND \"Category Name\" = ?2")
            .constData());
    query.bind(1, sourceName).bind(2, categoryName);
    return cat_.reported(firstRow<CategoryRecord>(query, readCategory));
}

bool CategoryTable::put(const CategoryRecord &r)
{
    // Prepared at the first put and kept for later ones, which bind all four parameters anew. In
    // the upsert, excluded is the row just offered: a second put of the same two names with path
    // "b" over a stored "a" leaves one row with "b".
    if (!put_.valid())
        put_ = cat_.database().prepare(
            "INSERT INTO ctgry.CTGRY (\"Source Name\", \"Category Name\", \"Path Name\","
            " \"Date Time Modified\") VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (\"Source Name\", \"Category Name\") DO UPDATE SET"
            " \"Path Name\" = excluded.\"Path Name\","
            " \"Date Time Modified\" = excluded.\"Date Time Modified\"");
    put_.bind(1, r.sourceName).bind(2, r.categoryName).bind(3, r.pathName).bind(4, r.dateTimeModified);
    return put_.run() ? cat_.succeed() : cat_.fail();
}

bool CategoryTable::deleteSource(const QString &sourceName)
{
    Statement del = cat_.database().prepare("DELETE FROM ctgry.CTGRY WHERE \"Source Name\" = ?1");
    del.bind(1, sourceName);
    return del.run() ? cat_.succeed() : cat_.fail();
}

bool CategoryTable::deleteAll()
{
    return cat_.database().exec("DELETE FROM ctgry.CTGRY") ? cat_.succeed() : cat_.fail();
}

} // namespace tarnwick
