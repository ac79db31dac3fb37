/*
 * Reads and writes the extra facts about a source, keyed by its name, in the attached schema
 * sourcex. The two setters are upserts that write separate columns, so the listing address and the
 * fetch validators can be stored in either order without wiping each other. Results pass through
 * the catalogue, which keeps the error for the caller.
 */
#include "catalogue/files/SourceExtraTable.h"

namespace tarnwick {

Lookup<SourceExtras> SourceExtraTable::find(const QString &sourceName)
{
    Statement query = cat_.database().prepare(
        "SELECT \"Source Name\", \"Listing Address\", \"ETag\", \"Last Modified\", \"FTP Modified\","
        " \"FTP Size\" FROM sourcex.SOURCEX WHERE \"Source Name\" = ?1");
    query.bind(1, sourceName);
    return cat_.reported(firstRow<SourceExtras>(query, [](const Statement &row) {
        SourceExtras extras;
        extras.sourceName = row.text(0);
        extras.listingAddress = row.text(1);
        // The values are given by position, so the SELECT order and the field order of the
        // validators must stay in step. A column never set reads as an empty text, or 0 for the
        // size.
        extras.validators = {row.text(2), row.text(3), row.text(4), row.integer(5)};
        return extras;
    }));
}

bool SourceExtraTable::setListingAddress(const QString &sourceName, const QString &address)
{
    // ON CONFLICT needs a unique key on "Source Name"; without one SQLite refuses to prepare the
    // statement. "excluded" is the row that could not be inserted.
    Statement upsert = cat_.database().prepare(
        "INSERT INTO sourcex.SOURCEX (\"Source Name\", \"Listing Address\") VALUES (?1, ?2)"
        " ON CONFLICT (\"Source Name\") DO UPDATE SET \"Listing Address\" = excluded.\"Listing Address\"");
    upsert.bind(1, sourceName).bind(2, address);
    return upsert.run() ? cat_.succeed() : cat_.fail();
}

bool SourceExtraTable::setValidators(const QString &sourceName, const FetchValidators &v)
{
    Statement upsert = cat_.database().prepare(
        "INSERT INTO sourcex.SOURCEX (\"Source Name\", \"ETag\", \"Last Modified\", \"FTP Modified\", \"FTP Size\")"
        " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (\"Source Name\") DO UPDATE SET \"ETag\" = excluded.\"ETag\","
        " \"Last Modified\" = excluded.\"Last Modified\", \"FTP Modified\" = excluded.\"FTP Modified\","
        " \"FTP Size\" = excluded.\"FTP Size\"");
    upsert.bind(1, sourceName).bind(2, v.etag).bind(3, v.lastModified).bind(4, v.ftpModified).bind(5, v.ftpSize);
    return upsert.run() ? cat_.succeed() : cat_.fail();
}

// A source without a record changes no row, and that is success. A new name that already has a
// record breaks the unique key and fails.
bool SourceExtraTable::rename(const QString &from, const QString &to)
{
    Statement update = cat_.database().prepare(
        "UPDATE sourcex.SOURCEX SET \"Source Name\" = ?2 WHERE \"Source Name\" = ?1");
    update.bind(1, from).bind(2, to);
    return update.run() ? cat_.succeed() : cat_.fail();
}

// Succeeds also when there is no record under the name.
bool SourceExtraTable::remove(const QString &sourceName)
{
    Statement remove = cat_.database().prepare("DELETE FROM sourcex.SOURCEX WHERE \"Source Name\" = ?1");
    remove.bind(1, sourceName);
    return remove.run() ? cat_.succeed() : cat_.fail();
}

} // namespace tarnwick
