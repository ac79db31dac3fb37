/*
 * Hands the chosen source from one window to the next as keys in one section of a settings file,
 * and finds a source's import name in a catalogue's source table. Each write function has a read
 * function that must use the same key names, for the file is all they share. The lookup opens a
 * catalogue for the one call and closes the table again before it returns.
 */
#include "Settings.h"

#include "shared/IniFile.h"
#include "catalogue/CatalogueStore.h"

#include <QFileInfo>

namespace tarnwick {

QString getSourceFileName(const Aliases &aliases, const QString &aliasName, const QString &DB_name,
                          const QString &sourceName)
{
    // The two names are joined by a backslash: ":cica:" and "source" are resolved as
    // ":cica:\source".
    const QString path = aliases.resolve(aliasName + QLatin1Char('\\') + DB_name);
    if (path.isEmpty())
        return {};
    // Only a source table holds "Import Name"; it may lie in either alias's
    // directory, or for :cica: on the catalogue server.
    const QFileInfo table(path);
    if (table.fileName().compare(tableFileName(Table::Source), Qt::CaseInsensitive) != 0)
        return {};
    // The directory the name led to takes the place of the caller's, so the store looks where the
    // table was resolved.
    Aliases where(table.absolutePath(), aliases.priv());
    // The new Aliases is built from two directories alone, so the server has to be handed on, and
    // for :cica: only, in upper or lower case.
    if (aliasName.compare(QLatin1String(":cica:"), Qt::CaseInsensitive) == 0)
        where.setCatalogueServer(aliases.catalogueServer());
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(where);
    if (!catalogue->open(Table::Source))
        return {};
    // The table is closed before the result is looked at, so a match and a miss leave the same
    // way.
    const Lookup<SourceRecord> record = catalogue->sourceByName(sourceName);
    catalogue->close(Table::Source);
    return record ? record->importName : QString();
}

bool writeImportINI(const QString &fileName, const QString &sectionName, const QString &YieldStatus,
                    const QString &sourceName, const QString &sleepEveryNth,
                    const QString &dialogTitle)
{
    // Every write is made, also after a failed one.
    const bool yield = writeIniKey(fileName, sectionName, QStringLiteral("YieldStatus"), YieldStatus);
    const bool name = writeIniKey(fileName, sectionName, QStringLiteral("sourceName"), sourceName);
    const bool nth = writeIniKey(fileName, sectionName, QStringLiteral("sleepEveryNth"), sleepEveryNth);
    const bool title = writeIniKey(fileName, sectionName, QStringLiteral("dialogTitle"), dialogTitle);
    // The results are joined only here: && between the calls themselves would stop at the first
    // failure and leave the later keys unwritten.
    return yield && name && nth && title;
}

bool writeViewINI(const QString &fileName, const QString &sectionName, const QString &sourceName,
                  const QString &sourceDescription)
{
    const bool name = writeIniKey(fileName, sectionName, QStringLiteral("sourceName"), sourceName);
    const bool description =
        writeIniKey(fileName, sectionName, QStringLiteral("sourceDescription"), sourceDescription);
    return name && description;
}

void readViewINI(const QString &fileName, const QString &sectionName, QString &sourceName,
                 QString &sourceDescription)
{
    sourceName = readIniKey(fileName, sectionName, QStringLiteral("sourceName"));
    sourceDescription = readIniKey(fileName, sectionName, QStringLiteral("sourceDescription"));
}

void readImportINI(const QString &fileName, const QString &sectionName, QString &YieldStatus,
                   QString &sourceName, QString &sleepEveryNth, QString &dialogTitle)
{
    YieldStatus = readIniKey(fileName, sectionName, QStringLiteral("YieldStatus"));
    sourceName = readIniKey(fileName, sectionName, QStringLiteral("sourceName"));
    sleepEveryNth = readIniKey(fileName, sectionName, QStringLiteral("sleepEveryNth"));
    dialogTitle = readIniKey(fileName, sectionName, QStringLiteral("dialogTitle"));
}

} // namespace tarnwick
