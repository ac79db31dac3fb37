// Catalogue's operations as a CatalogueStore: the table classes over the
// table files in :cica:.
#include "AnswerTable.h"
#include "Catalogue.h"
#include "CatalogueWriter.h"
#include "CategoryTable.h"
#include "FileListQuery.h"
#include "FileTable.h"
#include "FolderAccess.h"
#include "SourceTable.h"

#include <QFileInfo>

namespace tarnwick {

QString Catalogue::writeProblem(Table table)
{
    // The namespace is needed: without it the name would mean this member, which hides the free
    // function.
    return tarnwick::writeProblem(path(table));
}

bool Catalogue::tableExists(Table table) const
{
    // Follows links, so a link that points nowhere counts as no table; the file is not opened, and
    // its content is not checked.
    return QFileInfo::exists(path(table));
}

std::optional<std::vector<SourceRecord>> Catalogue::sources()
{
    // SourceTable holds no more than a reference to the catalogue, so one is made for each call
    // and dropped after it.
    return SourceTable(*this).all();
}

Lookup<SourceRecord> Catalogue::sourceByName(const QString &sourceName)
{
    return SourceTable(*this).findByName(sourceName);
}

Lookup<SourceRecord> Catalogue::sourceByDescription(const QString &description)
{
    return SourceTable(*this).findByDescription(description);
}

// `id` is the one from SourceRecord, the rowid, not a position in the list from sources().
bool Catalogue::setSelected(qint64 id, const QString &selected)
{
    return SourceTable(*this).setSelected(id, selected);
}

bool Catalogue::stampImport(qint64 id, const QString &elapsedTime, const QDate &date)
{
    return SourceTable(*this).stampImport(id, elapsedTime, date);
}

std::optional<std::vector<CategoryRecord>> Catalogue::categoriesOf(const QString &sourceName)
{
    return CategoryTable(*this).ofSource(sourceName);
}

// The two names together are the table's primary key, so at most one record can match.
Lookup<CategoryRecord> Catalogue::category(const QString &sourceName, const QString &categoryName)
{
    return CategoryTable(*this).find(sourceName, categoryName);
}

bool Catalogue::putCategory(const CategoryRecord &record)
{
    return CategoryTable(*this).put(record);
}

FileMark Catalogue::markOrAdd(const FileRecord &record)
{
    return FileTable(*this).markOrAdd(record);
}

// FILES has no category name; a category's files are found by the path name in its CategoryRecord.
std::optional<std::vector<FileRecord>> Catalogue::filesOf(const QString &sourceName, const QString &pathName)
{
    return FileTable(*this).ofCategory(sourceName, pathName);
}

std::optional<qint64> Catalogue::fileCount()
{
    return FileTable(*this).count();
}

bool Catalogue::deleteSource(Table table, const QString &sourceName)
{
    // Without a default, a compiler can warn when a new Table value is not handled here.
    switch (table) {
    case Table::Category:
        return CategoryTable(*this).deleteSource(sourceName);
    case Table::Files:
        return FileTable(*this).deleteSource(sourceName);
    case Table::Source:
        // SOURCE is refused below, before any statement is made, and the refusal is reported like
        // a failed one.
        break;
    }
    return fail(QStringLiteral("SOURCE.DB's records are never deleted"));
}

bool Catalogue::deleteAll(Table table)
{
    // The same split as in deleteSource(), with SOURCE refused in the same way.
    switch (table) {
    case Table::Category:
        return CategoryTable(*this).deleteAll();
    case Table::Files:
        return FileTable(*this).deleteAll();
    case Table::Source:
        break;
    }
    return fail(QStringLiteral("SOURCE.DB's records are never deleted"));
}

std::unique_ptr<FileList> Catalogue::newFileList()
{
    // The caller owns the list; each call makes a new one.
    return std::make_unique<FileListQuery>(*this);
}

std::unique_ptr<CatalogueWriter> Catalogue::newWriter()
{
    // Owned by the caller too, who sees it only as a CatalogueWriter.
    return std::make_unique<TableFilesWriter>(*this);
}

AnswerBuild Catalogue::buildAnswer(AnswerTable &answer, const QString &sourceName, const QString &categoryName,
                                   ReportSelection selection)
{
    // The work is turned over to the answer table; nothing of this catalogue is passed along.
    return answer.build(sourceName, categoryName, selection);
}

} // namespace tarnwick
