/*
 * Converts between dates and the text that stands for them in the file key, and reads dates typed
 * by the user. The key text has fixed width with the year first, so comparing it as text puts
 * dates in calendar order.
 */
#include "catalogue/DateKey.h"

#include <QLocale>

namespace tarnwick {

// "yyyy-MM-dd" or "", formatted by hand: QDate::toString went through a
// printf per call, a seventh of the import's time.
QByteArray dateKeyUtf8(const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    if (!date.isValid())
        return QByteArray("");
    // The digits below have room for a four-digit year only; other years take Qt's slower route.
    if (y < 1 || y > 9999)
        return date.toString(Qt::ISODate).toUtf8();
    // For 1996 the year digits come out as 1, 9 (19 % 10), 9 (199 % 10) and 6.
    const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                           char('0' + y % 10), '-', char('0' + m / 10), char('0' + m % 10), '-',
                           char('0' + d / 10), char('0' + d % 10)};
    return QByteArray(text, 10);
}

QString dateKey(const QDate &date)
{
    return QString::fromLatin1(dateKeyUtf8(date));
}

QDate dateFromKey(const QString &text)
{
    return text.isEmpty() ? QDate() : QDate::fromString(text, Qt::ISODate);
}

QStringList parseSearchDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QLocale locale = QLocale::system();
    // The first format that reads the whole text wins, so the system's day and month order goes
    // before the ISO form.
    for (const QString &format : {locale.dateFormat(QLocale::ShortFormat),
                                  locale.dateFormat(QLocale::LongFormat),
                                  QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (!date.isValid())
            continue;
        // Under "dd/MM/yy", 02/03/96 yields "1996-03-02" and "2096-03-02".
        QStringList keys{dateKey(date)};
        // QDate reads "yy" as 19yy.
        if (!format.contains(QLatin1String("yyyy")) && date.year() < 2000)
            keys << dateKey(date.addYears(100));
        return keys;
    }
    return {};
}

} // namespace tarnwick
