/*
 * Reads and writes the category rows of the attached ctgry database through prepared SQL. Both
 * readers build on selectFields and turn a row into a record with readCategory(), while the
 * writing methods return false and hand the database's error text to the catalogue object when a
 * statement fails. Values are bound as parameters, so quotes in a name need no escaping.
 */
#include "CategoryTable.h"

namespace tarnwick {

namespace {
// The column numbers follow the order in selectFields, and the braces follow the field order of
// CategoryRecord; a change to one needs the others changed too.
CategoryRecord readCategory(const Statement &row)
{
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
    if (!records)
        cat_.setLastError(cat_.database().errorText());
    return records;
}

std::optional<CategoryRecord> CategoryTable::find(const QString &sourceName,
                                                  const QString &categoryName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields) + " WHERE \"Source Name\" = ?1 AND \"Category Name\" = ?2")
            .constData());
    query.bind(1, sourceName).bind(2, categoryName);
    if (query.step() == SQLITE_ROW)
        return readCategory(query);
    return std::nullopt;
}

bool CategoryTable::put(const CategoryRecord &r)
{
    // Prepared at the first put() and kept in put_, so an import with many categories has the SQL
    // parsed once.
    if (!put_.valid())
        put_ = cat_.database().prepare(
            "INSERT INTO ctgry.CTGRY (\"Source Name\", \"Category Name\", \"Path Name\","
            " \"Date Time Modified\") VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (\"Source Name\", \"Category Name\") DO UPDATE SET"
            " \"Path Name\" = excluded.\"Path Name\","
            " \"Date Time Modified\" = excluded.\"Date Time Modified\"");
    // The key is source and category name. Putting "games" with path "a" and then again with path
    // "b" leaves one row with path "b", updated in place.
    put_.bind(1, r.sourceName).bind(2, r.categoryName).bind(3, r.pathName).bind(4, r.dateTimeModified);
    if (put_.run())
        return true;
    cat_.setLastError(cat_.database().errorText());
    return false;
}

bool CategoryTable::deleteSource(const QString &sourceName)
{
    Statement del = cat_.database().prepare("DELETE FROM ctgry.CTGRY WHERE \"Source Name\" = ?1");
    del.bind(1, sourceName);
    if (del.run())
        return true;
    cat_.setLastError(cat_.database().errorText());
    return false;
}

bool CategoryTable::deleteAll()
{
    if (cat_.database().exec("DELETE FROM ctgry.CTGRY"))
        return true;
    cat_.setLastError(cat_.database().errorText());
    return false;
}

} // namespace tarnwick
