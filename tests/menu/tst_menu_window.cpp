// The menu from the keyboard, its help area following the focus, and its
// boxes standing over it.
#include "MenuScreen.h"
#include "tests/support/Focus.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

using namespace menutest;
using tarnwick::testing::focusName;
using tarnwick::testing::tabWalk;

namespace {
// Takes the fixture's three sources and sets each one's selected field to "No", so the menu opens
// with no source chosen.
QList<Source> noneChosen()
{
    QList<Source> sources = Fixture::three();
    for (Source &s : sources)
        s.selected = QStringLiteral("No");
    return sources;
}
} // namespace

class MenuWindowTest : public QObject {
    Q_OBJECT
private slots:
    void keyboardStartsOnTheChosenSource_data();
    void keyboardStartsOnTheChosenSource();
    void tabWalksTheControls_data();
    void tabWalksTheControls();
    void arrowsMoveBetweenTheSources();
    void helpAreaFollowsTheFocus_data();
    void helpAreaFollowsTheFocus();
    void viewerThatCannotStartIsNamedOverTheMenu();
    void closedWhileCleaningClosesAfterTheDeletes();
};

void MenuWindowTest::keyboardStartsOnTheChosenSource_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("focus");
    // Fixture::three() has its second source chosen, so focus starts on btn2; with nothing chosen
    // it starts on the first command button instead.
    QTest::newRow("a source is chosen") << true << "btn2";
    QTest::newRow("none is chosen") << false << "ViewResources_Button";
}

void MenuWindowTest::keyboardStartsOnTheChosenSource()
{
    QFETCH(bool, chosen);
    QFETCH(QString, focus);
    Screen s;
    QVERIFY(s.show(chosen ? Fixture::three() : noneChosen()));
    s.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.form));
    QCOMPARE(focusName(), focus);
}

void MenuWindowTest::tabWalksTheControls_data()
{
    QTest::addColumn<bool>("backwards");
    // From the chosen source: only the chosen one of the sources takes Tab.
    const QStringList forwards{"ViewResources_Button", "Data_Import_Button", "TransferLog_Button",
                               "Clean_Button", "Exit_Button", "btn2", "ViewResources_Button"};
    // One name for each key press, read after the press. There are six stops and seven names, so
    // the last press shows that the walk wraps round: forwards, the sixth press reaches btn2 and
    // the seventh ViewResources_Button again.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Tab") << false << forwards;
    // Not the forward list reversed: this walk also sets out from btn2, so its first stop is
    // Exit_Button.
    QStringList back{"Exit_Button", "Clean_Button", "TransferLog_Button", "Data_Import_Button",
                     "ViewResources_Button", "btn2", "Exit_Button"};
    QTest::newRow("Shift+Tab") << true << back;
}

void MenuWindowTest::tabWalksTheControls()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, order);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    s.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.form));
    // Both expected orders count from btn2, so a wrong start is reported here and not as a wrong
    // order.
    QCOMPARE(focusName(), QStringLiteral("btn2"));
    QCOMPARE(tabWalk(order.size(), backwards), order);
    // Walking the focus chooses nothing and runs nothing.
    QCOMPARE(s.checked(), 2);
    QVERIFY(s.forms.calls.isEmpty());
    QVERIFY(s.scripted.dialogs.shown().isEmpty());
}

// Starts on btn2. Unlike Tab, an arrow key moves the choice together with the focus, so both are
// checked after the moves.
void MenuWindowTest::arrowsMoveBetweenTheSources()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    s.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.form));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("btn3"));
    QCOMPARE(s.checked(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Two presses take the choice from 3 through 2 to 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focusName(), QStringLiteral("btn1"));
    QCOMPARE(s.checked(), 1);
    // Tab leaves the sources from the one now chosen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("ViewResources_Button"));
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so the simulated press gives
    // both.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("btn1"));
}

void MenuWindowTest::helpAreaFollowsTheFocus_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("a source") << "btn2" << MenuCommands::sourceBoxHelp();
    QTest::newRow("View Resources") << "ViewResources_Button" << MenuCommands::viewResourcesHelp();
    // The empty text is a marker: this help depends on the chosen source, so the test fetches it
    // from the form once the screen is up.
    QTest::newRow("Data Import") << "Data_Import_Button" << QString();
    QTest::newRow("View Transfer Log") << "TransferLog_Button" << MenuCommands::transferLogHelp();
    QTest::newRow("Clean") << "Clean_Button" << MenuCommands::cleanHelp();
    QTest::newRow("Exit") << "Exit_Button" << MenuCommands::exitHelp();
}

void MenuWindowTest::helpAreaFollowsTheFocus()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    if (text.isEmpty())
        text = s.form.commands().dataImportHelp(); // names the chosen source's index file
    s.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.form));
    // Tab round to the control, as a user without a mouse would.
    for (int i = 0; i < 10 && focusName() != control; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop gives up after ten presses, so a control that Tab cannot reach fails here instead
    // of hanging the test. From btn2, "a source" needs no press and Exit_Button needs five.
    QCOMPARE(focusName(), control);
    QCOMPARE(s.help(), text);
    // The pointer entering another control still takes the help area over.
    s.enter(s.button(control == "Exit_Button" ? "Clean_Button" : "Exit_Button"));
    // The pointer goes to Exit, or to Clean in the Exit row, so it is not on the focused control.
    // The check relies on the two controls having different help texts.
    QVERIFY(s.help() != text);
}

void MenuWindowTest::viewerThatCannotStartIsNamedOverTheMenu()
{
    Fixture s;
    // The viewer's name is set before the form is built from this config, and it comes back in the
    // expected message.
    s.config.textViewer = QStringLiteral("no-such-viewer");
    MenuForm form(s.rt, s.config, s.forms);
    QVERIFY(s.createTables(Fixture::three()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openMenu();
    // Makes the scripted launcher report failure, so the outcome does not depend on which programs
    // the machine has.
    s.scripted.launcher.setResult(false);
    // The message quotes the full log path, so it is taken from the same aliases and not written
    // out here.
    const QString log = s.aliases().transferLogFile();
    // The box has to be scripted before the click that brings it up. Passing both values to one
    // arg() call fills the markers in a single pass, so a percent sign in the log path is not
    // taken for a marker.
    s.scripted.dialogs.expectStop(
        QStringLiteral("Viewer Failed"),
        QStringLiteral("Unable to show the transfer log %1: the viewer \"no-such-viewer\" could not be "
                       "started.\n\nCheck [Programs] viewer in %2.")
            .arg(log, s.config.configFile));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("TransferLog_Button")), Qt::LeftButton);
    s.scripted.dialogs.verifyDone();
    QCOMPARE(s.scripted.dialogs.shown().size(), 1);
    // The owner recorded with the box shows that it belongs to the menu form, which must still be
    // visible afterwards.
    QCOMPARE(s.scripted.dialogs.shown().first().owner.data(), &form);
    QVERIFY(form.isVisible());
}

void MenuWindowTest::closedWhileCleaningClosesAfterTheDeletes()
{
    Fixture s;
    MenuForm form(s.rt, s.config, s.forms);
    QVERIFY(s.createTables(Fixture::three()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openMenu();
    QSignalSpy closed(&form, &MenuForm::closed);
    s.scripted.dialogs.expectQuestion(
        QStringLiteral("Empty SimTel Windows Archive Data?"),
        QStringLiteral("This cleans out only SimTel Windows Archive source data.  Are you sure you want to do this?"),
        true);
    // The window is closed while the deletes run, as the desktop's close button would.
    bool shownAfterClose = false;
    connect(&s.scripted.status, &StatusLine::changed, this, [&](const QString &text) {
        if (text == QStringLiteral("Working...Please wait..."))
            QTimer::singleShot(0, &form, [&] {
                form.close();
                shownAfterClose = form.isVisible();
            });
    });
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Clean_Button")), Qt::LeftButton);
    QVERIFY(shownAfterClose);
    QVERIFY(!form.isVisible());
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(MenuWindowTest)
#include "tst_menu_window.moc"
