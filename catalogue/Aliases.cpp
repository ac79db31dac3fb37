/*
 * Turns an alias and a file name into a path in one of two configured directories. resolve()
 * splits ":alias:name" and hands the parts to filePath(), which gets the folder from directory()
 * and then looks for the file there. An empty string passes through all three as the answer for an
 * unknown alias or an unset directory.
 */
#include "catalogue/Aliases.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick {

Aliases::Aliases(QString cicaDirectory, QString privDirectory)
    : cica_(std::move(cicaDirectory)), priv_(std::move(privDirectory))
{
}

QString Aliases::directory(const QString &alias) const
{
    if (alias.compare(QLatin1String(":cica:"), Qt::CaseInsensitive) == 0)
        return cica_;
    if (alias.compare(QLatin1String(":priv:"), Qt::CaseInsensitive) == 0)
        return priv_;
    return {};
}

QString Aliases::filePath(const QString &alias, const QString &fileName) const
{
    const QString dir = directory(alias);
    if (dir.isEmpty())
        return {};
    QDir d(dir);
    // The spelling as given wins; the directory is listed only when no such entry exists.
    if (!d.exists(fileName)) {
        // Names are matched without regard to letter case.
        const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &entry : entries) {
            if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
                return d.filePath(entry);
        }
    }
    // A file that is not there still gets a path, spelled as asked, so a caller can create it.
    return d.filePath(fileName);
}

QString Aliases::resolve(const QString &aliasedName) const
{
    // ":alias:name"; a leading backslash or slash on the name is the separator.
    if (!aliasedName.startsWith(QLatin1Char(':')))
        return {};
    const qsizetype end = aliasedName.indexOf(QLatin1Char(':'), 1);
    if (end < 0)
        return {};
    // For ":cica:\ctgry" the second colon is at 5, so this is ":cica:", the name starts as
    // "\ctgry" and ends as "CTGRY.DB".
    const QString alias = aliasedName.left(end + 1);
    QString name = aliasedName.mid(end + 1);
    while (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty() || directory(alias).isEmpty())
        return {};
    if (QFileInfo(name).suffix().isEmpty())
        name = name.toUpper() + QStringLiteral(".DB");
    return filePath(alias, name);
}

QString Aliases::settingsFile() const
{
    return filePath(QStringLiteral(":priv:"), QStringLiteral("tarnset.ini"));
}

QString Aliases::transferLogFile() const
{
    return filePath(QStringLiteral(":priv:"), QStringLiteral("get_cica.txt"));
}

} // namespace tarnwick
