// TableFilesCatalogue's operations as a CatalogueStore: the table classes over the
// table files in :cica:.
#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/TableFilesWriter.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/FolderAccess.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/Transaction.h"

#include <QFileInfo>

namespace tarnwick {

QString TableFilesCatalogue::writeProblem(Table table)
{
    // The qualified name reaches the free function, which this member would otherwise hide.
    return tarnwick::writeProblem(path(table));
}

bool TableFilesCatalogue::tableExists(Table table) const
{
    // Looks at the disk only: a table can exist without being open.
    return QFileInfo::exists(path(table));
}

std::optional<std::vector<SourceRecord>> TableFilesCatalogue::sources()
{
    // Here and below a table object lives for one call, so whatever must last longer belongs in
    // the catalogue itself.
    return SourceTable(*this).all();
}

Lookup<SourceRecord> TableFilesCatalogue::sourceByName(const QString &sourceName)
{
    return SourceTable(*this).findByName(sourceName);
}

Lookup<SourceRecord> TableFilesCatalogue::sourceByDescription(const QString &description)
{
    return SourceTable(*this).findByDescription(description);
}

bool TableFilesCatalogue::setSelected(qint64 id, const QString &selected)
{
    return SourceTable(*this).setSelected(id, selected);
}

bool TableFilesCatalogue::stampImport(qint64 id, const QString &elapsedTime, const QDate &date)
{
    return SourceTable(*this).stampImport(id, elapsedTime, date);
}

std::optional<std::vector<CategoryRecord>> TableFilesCatalogue::categoriesOf(const QString &sourceName)
{
    return CategoryTable(*this).ofSource(sourceName);
}

Lookup<CategoryRecord> TableFilesCatalogue::category(const QString &sourceName, const QString &categoryName)
{
    return CategoryTable(*this).find(sourceName, categoryName);
}

bool TableFilesCatalogue::putCategory(const CategoryRecord &record)
{
    return CategoryTable(*this).put(record);
}

FileMark TableFilesCatalogue::markOrAdd(const FileRecord &record)
{
    // Handles the one record at once, whereas TableFilesWriter::addFile() hands its records to the
    // queue in lookups().
    return FileTable(*this).markOrAdd(record);
}

std::optional<std::vector<FileRecord>> TableFilesCatalogue::filesOf(const QString &sourceName, const QString &pathName)
{
    return FileTable(*this).ofCategory(sourceName, pathName);
}

std::optional<qint64> TableFilesCatalogue::fileCount()
{
    return FileTable(*this).count();
}

// Deletes from the one table named; removeSource() covers both in one transaction.
bool TableFilesCatalogue::deleteSource(Table table, const QString &sourceName)
{
    switch (table) {
    case Table::Category:
        return CategoryTable(*this).deleteSource(sourceName);
    case Table::Files:
        return FileTable(*this).deleteSource(sourceName);
    // Both source tables are listed instead of a default label, so a compiler that checks switches
    // can point out a Table value added later.
    case Table::Source:
    case Table::SourceExtra:
        break;
    }
    return fail(QStringLiteral("SOURCE.DB's records are never deleted"));
}

bool TableFilesCatalogue::deleteAll(Table table)
{
    switch (table) {
    case Table::Category:
        return CategoryTable(*this).deleteAll();
    case Table::Files:
        return FileTable(*this).deleteAll();
    case Table::Source:
    case Table::SourceExtra:
        break;
    }
    return fail(QStringLiteral("SOURCE.DB's records are never deleted"));
}

// FILES is cleaned and committed ahead of CTGRY. A break between the two commits leaves categories
// without files, which a second call can still remove, and no files without their category.
bool TableFilesCatalogue::removeSource(const QString &sourceName)
{
    return clean([&](FileTable &files) { return files.deleteSource(sourceName); },
                 [&](CategoryTable &categories) { return categories.deleteSource(sourceName); });
}

bool TableFilesCatalogue::removeAll()
{
    return clean([](FileTable &files) { return files.deleteAll(); },
                 [](CategoryTable &categories) { return categories.deleteAll(); });
}

bool TableFilesCatalogue::filesAttachedFirst()
{
    int files = -1;
    int categories = -1;
    Statement list = db_.prepare("PRAGMA database_list");
    for (int row = 0; list.step() == SQLITE_ROW; ++row) {
        if (list.text(1) == QLatin1String(tableSchemaName(Table::Files)))
            files = row;
        else if (list.text(1) == QLatin1String(tableSchemaName(Table::Category)))
            categories = row;
    }
    return files < categories;
}

// Runs the two deletes in one transaction and skips a table that is not open. A false from either
// delete returns before the commit.
bool TableFilesCatalogue::clean(const std::function<bool(FileTable &)> &files,
                      const std::function<bool(CategoryTable &)> &categories)
{
    // One transaction over both files commits them one after the other, in
    // the order they were attached: CTGRY.DB is attached again behind
    // FILES.DB when it came first.
    if (isOpen(Table::Files) && isOpen(Table::Category) && !filesAttachedFirst()) {
        // SQLite puts a newly attached database last, so closing and opening CTGRY moves it behind
        // FILES. This has to come before the transaction, because a database that takes part in
        // one cannot be detached. If the table does not open again, nothing has been deleted yet.
        close(Table::Category);
        if (!open(Table::Category))
            return false;
    }
    // Cleared first, so that a failure from here on does not show the counts of an earlier clean.
    cleaned_ = {};
    // IMMEDIATE takes both write locks before either table changes.
    Transaction transaction(*this);
    if (!transaction)
        return false;
    FileTable fileTable(*this);
    CategoryTable categoryTable(*this);
    CleanCounts counts;
    // Each table's DELETE is the last statement its delete runs.
    if (isOpen(Table::Files)) {
        if (!files(fileTable))
            return false;
        // changes() tells only of the latest statement that changed rows, so it is read before the
        // categories' delete replaces the number.
        counts.files = db_.changes();
    }
    if (isOpen(Table::Category)) {
        if (!categories(categoryTable))
            return false;
        counts.categories = db_.changes();
    }
    if (!transaction.commit())
        return false;
    // The counts are published only once the commit has succeeded, so they never tell of rows that
    // are still there.
    cleaned_ = counts;
    return true;
}

std::unique_ptr<FileList> TableFilesCatalogue::newFileList()
{
    return std::make_unique<FileListQuery>(*this);
}

std::unique_ptr<CatalogueWriter> TableFilesCatalogue::newWriter()
{
    // The writer works through this catalogue's database and lookup queue until it finishes, so
    // the catalogue must outlive it.
    return std::make_unique<TableFilesWriter>(*this);
}

std::unique_ptr<ReportAnswer> TableFilesCatalogue::newAnswer()
{
    return std::make_unique<AnswerTable>(*this);
}

} // namespace tarnwick
