/*
 * Proposes a folder and a file name for a report's PDF and stores the folder of the last save in
 * the settings file, where the next proposal looks first.
 */
#include "ReportPdfPlace.h"

#include "shared/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick {

namespace {
const QString section = QStringLiteral("Report");
const QString folderKey = QStringLiteral("pdfFolder");

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

QString reportPdfName(const QString &category, const QDate &date)
{
    // Blanks at the ends are dropped before the other rules apply, so " .a/b " becomes ".a/b",
    // then ".a_b", then "_a_b". A category of blanks alone leaves an empty name, and the file name
    // then holds just the date.
    QString name = category.trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c == QChar(0x7f) || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    const QString dateText = date.toString(Qt::ISODate);
    return name.isEmpty() ? QStringLiteral("newfiles-%1.pdf").arg(dateText)
                          : QStringLiteral("newfiles-%1-%2.pdf").arg(name, dateText);
}

QString reportPdfFolder(const QString &settingsFile, const QString &documentsFolder,
                        const QString &fallback)
{
    const QString last = readIniKey(settingsFile, section, folderKey);
    if (isFolder(last))
        return last;
    // The fallback is returned without a check that it exists.
    return isFolder(documentsFolder) ? documentsFolder : fallback;
}

bool rememberReportPdfFolder(const QString &settingsFile, const QString &savedFile)
{
    // Stored as an absolute path, so it does not depend on the working directory of a later run.
    return writeIniKey(settingsFile, section, folderKey, QFileInfo(savedFile).absolutePath());
}

} // namespace tarnwick
