#include "TimeLib.h"

namespace tarnwick {

namespace {
constexpr qint32 secondsPerMinute = 60;
constexpr qint32 secondsPerHour = 3600;
constexpr qint32 secondsPerDay = 86400;

// Two digits at least, with a leading zero below 10; longer numbers keep every
// digit, and a negative one carries its sign before the digits.
QString field(qint32 number)
{
    const qint64 n = number; // -INT_MIN does not fit 32 bits
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}
} // namespace

qint32 secondsSinceMidnight(const QTime &time)
{
    // No reading at all counts as midnight rather than as a negative time.
    if (!time.isValid())
        return 0;
    return time.second() + time.minute() * secondsPerMinute + time.hour() * secondsPerHour;
}

QString secondsToTime(qint32 seconds)
{
    qint32 rest = seconds;
    const qint32 hours = rest / secondsPerHour;
    if (hours > 0)
        rest -= secondsPerHour * hours;
    const qint32 minutes = rest / secondsPerMinute;
    if (minutes > 0)
        rest -= secondsPerMinute * minutes;
    return field(hours) + QLatin1Char(':') + field(minutes) + QLatin1Char(':') + field(rest);
}

QString elapsedTime(const QTime &startTime, const QTime &endTime)
{
    qint32 difference = secondsSinceMidnight(endTime) - secondsSinceMidnight(startTime);
    // An end before the start means the run went past midnight.
    if (difference < 0)
        difference += secondsPerDay;
    return secondsToTime(difference);
}

} // namespace tarnwick
