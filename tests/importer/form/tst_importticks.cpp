#include "ImportFormFixture.h"

#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

// The window's ticks and its closing sequence, driven by hand: what a tick
// runs within its budget, and what waits for the work set aside.
class ImportTicksTest : public QObject {
    Q_OBJECT

private slots:
    void tickRunsStepsForItsBudget();
    void closingSequenceWaitsForItsWorkAside();
};

void ImportTicksTest::tickRunsStepsForItsBudget()
{
    // Steps of three lines; a tick with time to spare runs them all, each
    // after the modal run's yield it is due, and the next tick closes.
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 3));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings(QStringLiteral("False"), QStringLiteral("3")));
    RecordingScreen screen;
    ImportDriver driver(f.runtime, f.config, screen);
    driver.setTickBudget(60 * 1000);
    driver.openForm();
    driver.openPage();
    driver.tick();
    QCOMPARE(driver.ticks(), 1);
    QCOMPARE(driver.steps(), 3);
    QCOMPARE(driver.state().RECORDSREAD, 9);
    QVERIFY(driver.state().WEAREDONE);
    QCOMPARE(driver.yieldsAt(), (QList<qint64>{0, 3, 6}));
    QCOMPARE(screen.percents.last(), 1.0);
    QVERIFY(!driver.isClosed());
    f.expect({success});
    driver.tick();
    f.rt.dialogs.verifyDone();
    QVERIFY(driver.isClosed());
    QCOMPARE(driver.steps(), 3);
    QCOMPARE(f.fileCount(), 5);
}

void ImportTicksTest::closingSequenceWaitsForItsWorkAside()
{
    // The last commit, the tables' close and the stamp run aside; the window
    // answers meanwhile, and an Abort then no longer changes the outcome.
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    RecordingScreen screen;
    screen.deferAside = true;
    ImportDriver driver(f.runtime, f.config, screen);
    driver.openForm();
    driver.openPage();
    driver.tick();
    QVERIFY(driver.state().WEAREDONE);
    driver.tick(); // the closing sequence: tables stored and closed aside
    QCOMPARE(f.fileCount(), 5);
    QVERIFY(!driver.isClosed());
    driver.abort();
    driver.tick(); // a tick while closing does nothing
    f.expect({success});
    QVERIFY(screen.runLater()); // the boxes, then the stamp aside
    f.rt.dialogs.verifyDone();
    QVERIFY(!driver.isClosed());
    QCOMPARE(screen.handedBack, 0);
    QVERIFY(screen.runLater()); // handed back
    QVERIFY(!screen.runLater());
    QVERIFY(driver.isClosed());
    QVERIFY(!driver.state().USERABORT);
    QCOMPARE(screen.handedBack, 1);
    f.verifyStamped();
}

QTEST_MAIN(ImportTicksTest)
#include "tst_importticks.moc"
