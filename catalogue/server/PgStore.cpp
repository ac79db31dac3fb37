// PgCatalogue's operations as a CatalogueStore: the table classes on the server.
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFileListQuery.h"
#include "catalogue/server/PgMessage.h"
#include "catalogue/server/PgReport.h"
#include "catalogue/server/PgSchema.h"
#include "catalogue/server/PgTables.h"
#include "catalogue/server/PgWriter.h"

#include "catalogue/Transaction.h"

namespace tarnwick {

namespace {

// The advisory locks of imports: an exclusive one per source (the text's
// hash), and a shared one of all imports that emptying every table waits for.
constexpr int importLocks = 1952543343;

} // namespace

// A table object holds nothing but a reference to this catalogue, so making one for each call
// costs little and keeps no state between calls.
std::optional<std::vector<SourceRecord>> PgCatalogue::sources()
{
    return PgSourceTable(*this).all();
}

Lookup<SourceRecord> PgCatalogue::sourceByName(const QString &sourceName)
{
    return PgSourceTable(*this).findByName(sourceName);
}

Lookup<SourceRecord> PgCatalogue::sourceByDescription(const QString &description)
{
    return PgSourceTable(*this).findByDescription(description);
}

bool PgCatalogue::setSelected(qint64 id, const QString &selected)
{
    return PgSourceTable(*this).setSelected(id, selected);
}

bool PgCatalogue::stampImport(qint64 id, const QString &elapsedTime, const QDate &date)
{
    return PgSourceTable(*this).stampImport(id, elapsedTime, date);
}

std::optional<std::vector<CategoryRecord>> PgCatalogue::categoriesOf(const QString &sourceName)
{
    return PgCategoryTable(*this).ofSource(sourceName);
}

Lookup<CategoryRecord> PgCatalogue::category(const QString &sourceName, const QString &categoryName)
{
    return PgCategoryTable(*this).find(sourceName, categoryName);
}

// put() only queues the record. settle() sends it at once, so that an error from the server is
// told by this call and not by some later one.
bool PgCatalogue::putCategory(const CategoryRecord &record)
{
    return PgCategoryTable(*this).put(record) && settle() && succeed();
}

FileMark PgCatalogue::markOrAdd(const FileRecord &record)
{
    return PgFileTable(*this).markOrAdd(record);
}

std::optional<std::vector<FileRecord>> PgCatalogue::filesOf(const QString &sourceName, const QString &pathName)
{
    return PgFileTable(*this).ofCategory(sourceName, pathName);
}

std::optional<qint64> PgCatalogue::fileCount()
{
    return PgFileTable(*this).count();
}

// The delete runs through whileNoImport(), so it waits for an import of this source instead of
// taking rows from under it.
bool PgCatalogue::deleteSource(Table table, const QString &sourceName)
{
    switch (table) {
    case Table::Category:
        return whileNoImport(sourceName, [&] { return PgCategoryTable(*this).deleteSource(sourceName); });
    case Table::Files:
        return whileNoImport(sourceName, [&] { return PgFileTable(*this).deleteSource(sourceName); });
    case Table::Source:
    case Table::SourceExtra:
        break;
    }
    return fail(QStringLiteral("SOURCE's records are never deleted"));
}

// The null name makes whileNoImport() wait for the imports of all sources, not of one.
bool PgCatalogue::deleteAll(Table table)
{
    switch (table) {
    case Table::Category:
        return whileNoImport(QString(), [&] { return PgCategoryTable(*this).deleteAll(); });
    case Table::Files:
        return whileNoImport(QString(), [&] { return PgFileTable(*this).deleteAll(); });
    case Table::Source:
    case Table::SourceExtra:
        break;
    }
    return fail(QStringLiteral("SOURCE's records are never deleted"));
}

// Deletes the source's files and then its categories in one transaction. A table that is not open
// is passed over and counts as done; if deleting the files fails, the categories are not tried.
bool PgCatalogue::removeSource(const QString &sourceName)
{
    // Not null: a null name would wait for the imports of every source.
    const QString name = sourceName.isNull() ? QStringLiteral("") : sourceName;
    // Cleared first, so that a failure does not leave the counts of an earlier removal. The new
    // counts are gathered in a local and kept only after the commit.
    cleaned_ = {};
    CleanCounts counts;
    const bool cleaned = whileNoImport(name, [&] {
        return (!isOpen(Table::Files) || PgFileTable(*this).deleteSource(name, &counts.files))
            && (!isOpen(Table::Category) || PgCategoryTable(*this).deleteSource(name, &counts.categories));
    });
    if (cleaned)
        cleaned_ = counts;
    return cleaned;
}

// As removeSource() by name, but for all rows, under the lock that every import shares.
bool PgCatalogue::removeAll()
{
    cleaned_ = {};
    CleanCounts counts;
    const bool cleaned = whileNoImport(QString(), [&] {
        return (!isOpen(Table::Files) || PgFileTable(*this).deleteAll(&counts.files))
            && (!isOpen(Table::Category) || PgCategoryTable(*this).deleteAll(&counts.categories));
    });
    if (cleaned)
        cleaned_ = counts;
    return cleaned;
}

// Takes two locks without waiting: an exclusive one on the source's name, and a shared one on 0.
// Imports of "A" and "B" can thus run side by side, a second import of "A" from another connection
// gets HeldElsewhere, and removeAll() waits for them all.
CatalogueStore::SourceLock PgCatalogue::lockSourceForImport(const QString &sourceName)
{
    if (!settle())
        return SourceLock::Failed;
    // Session locks: they outlast the import's commits and go with the connection.
    const pg::Result result = db_.exec(
        "SELECT pg_try_advisory_lock($1, hashtext($2)), pg_try_advisory_lock_shared($1, 0)",
        {importLocks, sourceName});
    if (!result.ok()) {
        fail();
        return SourceLock::Failed;
    }
    // Both are needed. The second is refused while another connection holds the lock on 0
    // exclusively, as removeAll() and deleteAll() do.
    if (result.bytes(0, 0) == "t" && result.bytes(0, 1) == "t") {
        succeed();
        return SourceLock::Held;
    }
    // Only what this call took is let go.
    if (result.bytes(0, 0) == "t")
        db_.run("SELECT pg_advisory_unlock($1, hashtext($2))", {importLocks, sourceName});
    // The usual case when another program imports this source: the first lock is refused, the
    // shared one granted. Kept, it would make removeAll() elsewhere wait until this connection
    // closes.
    if (result.bytes(0, 1) == "t")
        db_.run("SELECT pg_advisory_unlock_shared($1, 0)", {importLocks});
    fail(QStringLiteral("another program imports %1 into this catalogue").arg(sourceName));
    return SourceLock::HeldElsewhere;
}

// Runs `change` in a transaction of its own, after waiting for imports that hold the matching
// lock. The lock belongs to the transaction and ends with it, so there is no unlock. A session
// lock held by this same connection does not block it.
bool PgCatalogue::whileNoImport(const QString &sourceName, const std::function<bool()> &change)
{
    // Inside a caller's transaction the change simply joins in: no lock is taken here, and commit
    // or rollback stays with the caller.
    if (inTransaction())
        return change();
    Transaction transaction(*this);
    if (!transaction)
        return false;
    // Null and empty names differ here: null takes the lock on 0, an empty name is hashed like any
    // other.
    const bool locked = sourceName.isNull()
        ? db_.run("SELECT pg_advisory_xact_lock($1, 0)", {importLocks})
        : db_.run("SELECT pg_advisory_xact_lock($1, hashtext($2))", {importLocks, sourceName});
    if (!locked)
        return fail(QStringLiteral("an import of the source holds its rows: %1").arg(db_.lastError()));
    // The commit is reached only when the change succeeded.
    return change() && transaction.commit();
}

std::unique_ptr<FileList> PgCatalogue::newFileList()
{
    return std::make_unique<PgFileListQuery>(*this);
}

std::unique_ptr<CatalogueWriter> PgCatalogue::newWriter()
{
    return std::make_unique<PgWriter>(*this);
}

std::unique_ptr<ReportAnswer> PgCatalogue::newAnswer()
{
    if (!answers_)
        return std::make_unique<NoAnswer>(aliases_);
    // Made for the first report that needs it, then kept by the catalogue and used again for later
    // ones.
    if (!reportRows_)
        reportRows_ = std::make_unique<PgReportRows>(*this);
    return answers_(aliases_, *reportRows_);
}

} // namespace tarnwick
