/*
 * Checks the three time functions with tables of inputs and expected results. For each test, Qt
 * Test first runs the slot of the same name ending in _data, then calls the test once for each
 * row. The test fetches the row's values by column name, so names and types must agree between the
 * two slots.
 */
#include "time/TimeLib.h"

#include <QTest>

using namespace tarnwick;

class TimeTest : public QObject {
    Q_OBJECT
private slots:
    void secondsSinceMidnightOfTimes_data();
    void secondsSinceMidnightOfTimes();
    void durationText_data();
    void durationText();
    void elapsed_data();
    void elapsed();
};

void TimeTest::secondsSinceMidnightOfTimes_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("seconds");
    QTest::newRow("midnight") << QTime(0, 0, 0) << 0;
    QTest::newRow("last second") << QTime(23, 59, 59) << 86399;
    QTest::newRow("morning") << QTime(10, 3, 25) << 36205;
    // 1 * 60 + 2 gives 62; the 999 ms are dropped, not rounded up to 63.
    QTest::newRow("milliseconds ignored") << QTime(0, 1, 2, 999) << 62;
    // A default QTime is invalid and its hour, minute and second all read -1, so without the check
    // for validity the sum would be -3661.
    QTest::newRow("no reading") << QTime() << 0;
}

void TimeTest::secondsSinceMidnightOfTimes()
{
    QFETCH(QTime, time);
    QFETCH(int, seconds);
    QCOMPARE(secondsSinceMidnight(time), seconds);
}

void TimeTest::durationText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00:00:00";
    QTest::newRow("59") << 59 << "00:00:59";
    QTest::newRow("60") << 60 << "00:01:00";
    QTest::newRow("3599") << 3599 << "00:59:59";
    QTest::newRow("3600") << 3600 << "01:00:00";
    QTest::newRow("3725") << 3725 << "01:02:05";
    QTest::newRow("86399") << 86399 << "23:59:59";
    QTest::newRow("a day and more") << 90061 << "25:01:01";
    QTest::newRow("99 hours") << 359999 << "99:59:59";
    QTest::newRow("100 hours") << 360000 << "100:00:00";
    // 2147483647 / 3600 is 596523 and leaves 847, which is 14 minutes and 7 seconds.
    QTest::newRow("largest") << 2147483647 << "596523:14:07";
    // The steps subtract nothing for quotients that are not above 0.
    QTest::newRow("negative") << -86380 << "-23:-1439:-86380";
    // Both quotients round towards 0, so the whole -1 is left for the seconds; the digits are
    // padded before the sign goes on.
    QTest::newRow("minus one") << -1 << "00:00:-01";
}

void TimeTest::durationText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(secondsToTime(seconds), text);
}

void TimeTest::elapsed_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("equal") << QTime(12, 0, 0) << QTime(12, 0, 0) << "00:00:00";
    QTest::newRow("minutes") << QTime(10, 0, 0) << QTime(10, 3, 25) << "00:03:25";
    QTest::newRow("whole day but a second") << QTime(0, 0, 0) << QTime(23, 59, 59) << "23:59:59";
    QTest::newRow("past midnight") << QTime(23, 59, 50) << QTime(0, 0, 10) << "00:00:20";
    QTest::newRow("past midnight, hours") << QTime(22, 30, 0) << QTime(1, 15, 30) << "02:45:30";
    // 36000 - 36001 is -1, and adding 86400 gives 86399.
    QTest::newRow("one second back is almost a day") << QTime(10, 0, 1) << QTime(10, 0, 0)
                                                     << "23:59:59";
}

void TimeTest::elapsed()
{
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QString, text);
    QCOMPARE(elapsedTime(start, end), text);
}

QTEST_GUILESS_MAIN(TimeTest)
#include "tst_time.moc"
