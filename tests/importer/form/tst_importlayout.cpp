// The import window's layout: the whole "From" path in sight however long,
// a window that grows with the bar following it, the number over the arrows whole.
#include "ImportFormFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace tarnwick;
using namespace tarnwick::testing;

class ImportLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void everythingInSightAsItGrows_data();
    void everythingInSightAsItGrows();
};

void ImportLayoutTest::everythingInSightAsItGrows_data()
{
    QTest::addColumn<QString>("folder"); // under the test's folder, holding cica and priv
    QTest::addColumn<QString>("sleepEveryNth");
    QTest::newRow("short path") << "c" << "250";
    QTest::newRow("path of three lines")
        << "a-rather-long-folder-for-the-catalogue-data/of-the-program-on-this-machine/and-one-more-level"
        << "250";
    QTest::newRow("long number") << "c" << "1000000";
}

void ImportLayoutTest::everythingInSightAsItGrows()
{
    QFETCH(QString, folder);
    QFETCH(QString, sleepEveryNth);
    Fixture f;
    f.config.aliases = Aliases(f.dir.filePath(folder + "/cica"), f.dir.filePath(folder + "/priv"));
    QVERIFY(QDir().mkpath(f.config.aliases.cica()) && QDir().mkpath(f.config.aliases.priv()));
    QVERIFY(f.setUp(QStringLiteral("1"), 1));
    QVERIFY(f.writeIndex(generatedIndex(300000)));
    QVERIFY(f.writeSettings(QStringLiteral("True"), sleepEveryNth));
    f.expect({aborted});

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *description = control<QLabel>(form, "Description");
    QVERIFY(description->text().endsWith(f.indexPath()));
    // Every line of the text has its room, at the size it opens with.
    QVERIFY2(description->height() >= description->heightForWidth(description->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(description->height()).arg(description->heightForWidth(description->width()))));
    QVERIFY(description->geometry().bottom() < control<QWidget>(form, "DescriptionDisplay")->geometry().top());

    // The number sits whole inside the picture.
    auto *number = control<QLabel>(form, "SleepEvery");
    QCOMPARE(number->text(), sleepEveryNth);
    QVERIFY(number->width() >= number->fontMetrics().horizontalAdvance(sleepEveryNth));
    QVERIFY(control<QWidget>(form, "YieldBMP")->rect().contains(number->geometry()));

    // The window grows; the track and the bar on it follow.
    QTRY_VERIFY_WITH_TIMEOUT(control<QWidget>(form, "Box")->isVisible(), 20000);
    const QSize before = form.size();
    QVERIFY(form.maximumWidth() > before.width() && form.maximumHeight() > before.height());
    form.resize(before.width() * 3 / 2, before.height() * 3 / 2);
    auto *track = control<QWidget>(form, "Background");
    QTRY_VERIFY(track->width() > before.width());
    QTest::mouseClick(control<QPushButton>(form, "AbortButton"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    const double shown = control<QLabel>(form, "Percent")->property("value").toDouble();
    QVERIFY(shown > 0);
    QCOMPARE(control<QWidget>(form, "Box")->width(), int(std::lround(track->width() * shown)));
    QCOMPARE(control<QLabel>(form, "Percent")->width(), track->width());
    f.rt.dialogs.verifyDone();
}

QTEST_MAIN(ImportLayoutTest)
#include "tst_importlayout.moc"
