#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

using namespace tarnwick::testing;

// The end of a test's boxes, as verifyDone() sees it.
class ScriptedDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void verifyDone_data();
    void verifyDone();
};

void ScriptedDialogsTest::verifyDone_data()
{
    QTest::addColumn<bool>("scripted"); // a stop box is expected
    QTest::addColumn<bool>("shown");    // and the code shows it
    QTest::addColumn<bool>("window");   // a modal window is left open
    QTest::addColumn<bool>("done");
    QTest::newRow("nothing scripted") << false << false << false << true;
    QTest::newRow("the scripted box came") << true << true << false << true;
    QTest::newRow("the scripted box never came") << true << false << false << false;
    QTest::newRow("a modal window left open") << false << false << true << false;
}

void ScriptedDialogsTest::verifyDone()
{
    QFETCH(bool, scripted);
    QFETCH(bool, shown);
    QFETCH(bool, window);
    QFETCH(bool, done);
    ScriptedDialogs dialogs;
    if (scripted)
        dialogs.expectStop("Error", "It failed.");
    if (shown)
        dialogs.stop("Error", "It failed.");
    QPointer<QDialog> stray;
    if (window) {
        stray = new QDialog;
        stray->setAttribute(Qt::WA_DeleteOnClose);
        stray->setWindowTitle("Left open");
        stray->open();
        QVERIFY(QApplication::activeModalWidget());
    }
    if (!done)
        QEXPECT_FAIL("", "verifyDone() fails the test", Continue);
    const bool result = dialogs.verifyDone();
    QCOMPARE(result, done);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(dialogs.unmet().isEmpty()); // told once: a second look finds nothing
    delete stray;
}

QTEST_MAIN(ScriptedDialogsTest)
#include "tst_scripteddialogs.moc"
