// PgCatalogue's operations on the sources as the Sources window changes
// them: "SOURCE" and "SOURCEX", changed together in one transaction.
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgTables.h"

#include "catalogue/Transaction.h"

namespace tarnwick {

namespace {

// sourceExtras() reads these columns by number, so their order here and there must change
// together.
constexpr const char *extrasFields =
    "SELECT \"Source Name\", \"Listing Address\", \"ETag\", \"Last Modified\", \"FTP Modified\", \"FTP Size\""
    " FROM \"SOURCEX\" WHERE \"Source Name\" = $1";

// Made with the other tables, unless this role could not make it.
std::optional<bool> extrasTableExists(PgCatalogue &cat)
{
    if (!cat.settle())
        return std::nullopt;
    // to_regclass answers NULL for a name it cannot find, where a SELECT from a missing table
    // would be an error and spoil the transaction this may run in. The inner double quotes keep
    // the name in upper case.
    const pg::Result found = cat.connection().exec("SELECT to_regclass('\"SOURCEX\"') IS NOT NULL");
    if (!found.ok()) {
        cat.fail();
        return std::nullopt;
    }
    // Three answers are possible: true, false, and nullopt when the server could not be asked.
    // Callers must tell the last two apart.
    return found.bytes(0, 0) == "t";
}

} // namespace

// Stores a new source and puts the rowid the server gave it into r.id, which updateSource() and
// removeSource() need to find the row again. On failure r.id stays as it was.
bool PgCatalogue::addSource(SourceRecord &r)
{
    if (!settle())
        return false;
    // RETURNING brings the rowid back in the same round trip. An invalid import date goes as an
    // empty Param, the NULL that stands for a blank date in SOURCE.
    const pg::Result result = db_.exec(
        "INSERT INTO \"SOURCE\" (\"Source Name\", \"Source Description\", \"Selected\", \"Last Import Date\","
        " \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\", \"Import Routine #\", \"Import Interleave\")"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING rowid",
        {r.sourceName, r.sourceDescription, r.selected,
         r.lastImportDate.isValid() ? pg::Param(r.lastImportDate.toString(Qt::ISODate)) : pg::Param(),
         r.importElapsedTime, r.internetAddress, r.importName, r.importRoutine, r.importInterleave});
    if (!result.ok())
        return fail();
    r.id = result.integer(0, 0);
    return succeed();
}

// Writes only what is edited in a source. "Selected", the import date and the elapsed time are
// left out, so a record read earlier cannot overwrite what setSelected() or stampImport() stored
// since. The early returns all leave before commit().
bool PgCatalogue::updateSource(const SourceRecord &r)
{
    Transaction transaction(*this);
    if (!transaction)
        return false;
    // The old name, read under the row's lock, for SOURCEX.
    const pg::Result before = db_.exec("SELECT \"Source Name\" FROM \"SOURCE\" WHERE rowid = $1 FOR UPDATE", {r.id});
    if (!before.ok())
        return fail();
    // Without this check a row deleted in the meantime would pass unnoticed: an UPDATE that
    // matches no row is still a success to changeRows().
    if (before.rows() == 0)
        return fail(QStringLiteral("the source is no longer in the table \"SOURCE\""));
    const QString oldName = before.text(0, 0);
    if (!changeRows(*this,
                "UPDATE \"SOURCE\" SET \"Source Name\" = $1, \"Source Description\" = $2, \"InterNet Address\" = $3,"
                " \"Import Name\" = $4, \"Import Routine #\" = $5, \"Import Interleave\" = $6 WHERE rowid = $7",
                {r.sourceName, r.sourceDescription, r.internetAddress, r.importName, r.importRoutine,
                 r.importInterleave, r.id}))
        return false;
    // SOURCEX finds its rows by source name, so a rename has to carry over: from "A" to "B", the
    // extras of "A" become those of "B". Other edits leave SOURCEX alone, and a missing SOURCEX
    // does not stop the rename.
    if (oldName != r.sourceName) {
        const std::optional<bool> extras = extrasTableExists(*this);
        if (!extras)
            return false;
        if (*extras
            && !changeRows(*this, "UPDATE \"SOURCEX\" SET \"Source Name\" = $2 WHERE \"Source Name\" = $1",
                       {oldName, r.sourceName}))
            return false;
    }
    return transaction.commit();
}

// Deletes the source's own row and its extras, not its files or categories; the overload that
// takes a name deletes those. An id that is no longer there deletes nothing and still succeeds.
bool PgCatalogue::removeSource(qint64 id)
{
    Transaction transaction(*this);
    if (!transaction)
        return false;
    // The caller knows only the id, and SOURCEX needs the name, which is gone once the row is
    // deleted; RETURNING hands it over.
    const pg::Result removed = db_.exec("DELETE FROM \"SOURCE\" WHERE rowid = $1 RETURNING \"Source Name\"", {id});
    if (!removed.ok())
        return fail();
    if (removed.rows() > 0) {
        const std::optional<bool> extras = extrasTableExists(*this);
        if (!extras)
            return false;
        if (*extras && !changeRows(*this, "DELETE FROM \"SOURCEX\" WHERE \"Source Name\" = $1", {removed.text(0, 0)}))
            return false;
    }
    return transaction.commit();
}

// A missing table and a missing row both give notFound(); failed() is kept for a server that could
// not answer.
Lookup<SourceExtras> PgCatalogue::sourceExtras(const QString &sourceName)
{
    const std::optional<bool> exists = extrasTableExists(*this);
    if (!exists)
        return Lookup<SourceExtras>::failed();
    if (!*exists) {
        succeed();
        return Lookup<SourceExtras>::notFound();
    }
    const pg::Result r = db_.exec(extrasFields, {sourceName});
    if (!r.ok()) {
        fail();
        return Lookup<SourceExtras>::failed();
    }
    succeed();
    if (r.rows() == 0)
        return Lookup<SourceExtras>::notFound();
    SourceExtras extras;
    extras.sourceName = r.text(0, 0);
    extras.listingAddress = r.text(0, 1);
    // Filled by position from columns 2 to 5 of extrasFields: ETag, Last Modified, FTP Modified,
    // FTP Size.
    extras.validators = {r.text(0, 2), r.text(0, 3), r.text(0, 4), r.integer(0, 5)};
    return Lookup<SourceExtras>::found(std::move(extras));
}

// On conflict only the address changes, so validators already stored for the source stay. The
// table is not looked for first: without SOURCEX the statement fails.
bool PgCatalogue::setListingAddress(const QString &sourceName, const QString &address)
{
    return changeRows(*this,
                  "INSERT INTO \"SOURCEX\" (\"Source Name\", \"Listing Address\") VALUES ($1, $2)"
                  " ON CONFLICT (\"Source Name\") DO UPDATE SET \"Listing Address\" = excluded.\"Listing Address\"",
                  {sourceName, address});
}

// The counterpart of setListingAddress(): replaces the four validators together and leaves the
// listing address as it is.
bool PgCatalogue::setFetchValidators(const QString &sourceName, const FetchValidators &v)
{
    return changeRows(*this,
                  "INSERT INTO \"SOURCEX\" (\"Source Name\", \"ETag\", \"Last Modified\", \"FTP Modified\","
                  " \"FTP Size\") VALUES ($1, $2, $3, $4, $5) ON CONFLICT (\"Source Name\") DO UPDATE SET"
                  " \"ETag\" = excluded.\"ETag\", \"Last Modified\" = excluded.\"Last Modified\","
                  " \"FTP Modified\" = excluded.\"FTP Modified\", \"FTP Size\" = excluded.\"FTP Size\"",
                  {sourceName, v.etag, v.lastModified, v.ftpModified, v.ftpSize});
}

} // namespace tarnwick
