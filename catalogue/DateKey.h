#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace tarnwick {

// The text a date has in FILES' key: "yyyy-MM-dd", or "" for the blank date.
QString dateKey(const QDate &date);
QByteArray dateKeyUtf8(const QDate &date);
QDate dateFromKey(const QString &text);

// The key texts of the date the user typed, read in the system's short date
// format (the one the file list shows), its long format, or as yyyy-MM-dd.
// A two-digit year names both 19yy and 20yy. Empty when it names no date.
QStringList parseSearchDate(const QString &text);

} // namespace tarnwick
