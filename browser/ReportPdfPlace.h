#pragma once

#include <QDate>
#include <QString>

namespace tarnwick {

// Where "Save as PDF" suggests saving a report, and the folder it remembers.

// "newfiles-<category>-<yyyy-MM-dd>.pdf". Characters no file name may hold
// on any desktop (and blanks at either end, and a leading dot) become "_",
// so the name stays one file in the folder whatever the category is called.
QString reportPdfName(const QString &category, const QDate &date);

// The folder last saved into, as the settings file keeps it, while it still
// exists; otherwise the documents folder; otherwise `fallback`.
QString reportPdfFolder(const QString &settingsFile, const QString &documentsFolder,
                        const QString &fallback);

// Keeps the folder of a report just saved for the next suggestion; false
// when the settings file cannot take it (the save itself stands).
bool rememberReportPdfFolder(const QString &settingsFile, const QString &savedFile);

} // namespace tarnwick
