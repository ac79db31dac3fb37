#pragma once

#include <QString>
#include <QTime>

#if defined(TARNWICK_TIME_BUILD)
#define TARNWICK_TIME_API Q_DECL_EXPORT
#else
#define TARNWICK_TIME_API Q_DECL_IMPORT
#endif

namespace tarnwick {

// The time library: turns times of day into a duration text "hh:mm:ss".

TARNWICK_TIME_API qint32 secondsSinceMidnight(const QTime &time);
TARNWICK_TIME_API QString secondsToTime(qint32 seconds);
// The time that passed from start to end; an end before the start means the
// run went past midnight.
TARNWICK_TIME_API QString elapsedTime(const QTime &startTime, const QTime &endTime);

} // namespace tarnwick
