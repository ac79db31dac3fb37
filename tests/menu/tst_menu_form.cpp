/*
 * Drives the menu window with mouse, key and enter events and checks what shows on screen, which
 * dialogs come up, and what lands in the source table and the settings file. Each test builds its
 * own Screen, so no state passes from one test to the next. Tests that need sources call show with
 * a list first, because the source buttons stay hidden until the menu is opened. A scripted dialog
 * is queued together with its answer before the click that raises it, and verifyDone then settles
 * the account. Two tests build a second MenuForm beside the Screen's own, one to get real message
 * boxes and one to set the text viewer beforehand.
 */
#include "MenuScreen.h"

#include "menu/MenuForm.h"
#include "runtime/QtRuntime.h"
#include "shared/Settings.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>

using namespace menutest;

namespace {
} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not run as
// a test of its own: it fills the table for the test of the same name, which then runs once per
// row.
class MenuFormTest : public QObject {
    Q_OBJECT
private slots:
    void screenHasItsControls();
    void geometryFollowsTheInches_data();
    void geometryFollowsTheInches();
    void sourceButtonsShowTheTable_data();
    void sourceButtonsShowTheTable();
    void labelsShowAmpersandsAsTheyAre();
    void markupInSourcesShowsAsText();
    void damagedSourceTableStillOpensTheMenu();

    void choosingAndClosingStoresTheChoice();
    void rightClickShowsImportFacts();
    void helpTextsOnEnter_data();
    void helpTextsOnEnter();
    void statusBarShowsTheStatusLine();

    void shiftClickOnDataImportRunsModal_data();
    void shiftClickOnDataImportRunsModal();
    void keyboardReachesTheShiftVariants_data();
    void keyboardReachesTheShiftVariants();
    void shiftClickOnCleanAsksForEverything();
    void transferLogClicks();
    void viewResourcesHidesTheMenuWhileTheBrowserRuns();
    void exitClosesAndStores();
};

// Looks at the window as constructed, without opening the menu. That is why the description is
// expected empty and the six source buttons hidden.
void MenuFormTest::screenHasItsControls()
{
    Screen s;
    QCOMPARE(s.form.windowTitle(), QString("Tarnwick"));
    const QList<QPair<QString, QString>> commands = {{"ViewResources_Button", "View Resources"},
                                                     {"Data_Import_Button", "Data Import"},
                                                     {"TransferLog_Button", "View Transfer Log"},
                                                     {"Clean_Button", "Clean Previous Ver."},
                                                     {"Exit_Button", "Exit"}};
    for (const auto &[name, caption] : commands) {
        QPushButton *b = s.button(name);
        QVERIFY2(b, qPrintable(name));
        QCOMPARE(b->text(), caption);
        QVERIFY(!b->icon().isNull());
    }
    // The list holds plain C strings, so each pass builds a QString from one; the loop variable is
    // a value for that reason.
    for (const QString name : {"box", "sourceBox", "sourceButtons"})
        QVERIFY2(s.find(name), qPrintable(name));
    auto *description = s.find<QPlainTextEdit>("Description");
    QVERIFY(description);
    QVERIFY(description->isReadOnly());
    QVERIFY(description->toPlainText().isEmpty());
    QCOMPARE(description->parentWidget(), s.find("box"));
    QCOMPARE(s.find<QLabel>("sourceHeading")->text(), QString("Information Source:"));
    // Button numbers start at 1 and six buttons exist whatever the table holds. Their parent
    // matters too, as the geometry test measures them relative to it.
    for (int n = 1; n <= 6; ++n) {
        QVERIFY(s.source(n));
        QCOMPARE(s.source(n)->parentWidget(), s.find("sourceButtons"));
        QVERIFY(s.source(n)->isHidden()); // until the open fills them
    }
    // Six buttons take five separators, numbered 2 to 6, and the check below makes sure that none
    // carries number 1.
    for (int n = 2; n <= 6; ++n)
        QVERIFY(s.find<QFrame>(QStringLiteral("separator%1").arg(n)));
    QVERIFY(!s.find<QFrame>("separator1"));

    // Sizes are given in inches and turned into pixels with the dpi of the form. At 96 dpi the
    // width is 6.28 * 96 = 602.88, so 602 and 603 both pass and 604 does not.
    const double dpiX = s.form.logicalDpiX(), dpiY = s.form.logicalDpiY();
    QCOMPARE(s.form.minimumSize(), s.form.maximumSize()); // fixed
    QVERIFY(qAbs(s.form.width() - 6.28 * dpiX) <= 1);
    // The 2.85 inches cover the area above the status bar, so its height is taken off before
    // comparing.
    const int statusHeight = s.find<QStatusBar>("statusBar")->height();
    QVERIFY(qAbs(s.form.height() - statusHeight - 2.85 * dpiY) <= 1);
}

// Each rectangle is x, y, width and height in inches, measured from the parent widget and not from
// the window. Description, for example, is placed within box, which is why its offsets are so
// small.
void MenuFormTest::geometryFollowsTheInches_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("inches");
    const double tops[] = {0.11, 0.63, 1.15, 1.68, 2.20};
    const char *names[] = {"ViewResources_Button", "Data_Import_Button", "TransferLog_Button",
                           "Clean_Button", "Exit_Button"};
    // At 96 dpi the first row asks for x and y of 10.56, a width of 165.12 and a height of 47.04
    // pixels.
    for (int i = 0; i < 5; ++i)
        QTest::newRow(names[i]) << names[i] << QRectF(0.11, tops[i], 1.72, 0.49);
    QTest::newRow("box") << "box" << QRectF(1.93, 0.11, 2.33, 2.04);
    QTest::newRow("Description") << "Description" << QRectF(0.06, 0.05, 2.19, 1.93);
    QTest::newRow("heading box") << "headingBox" << QRectF(4.36, 0.10, 1.83, 0.19);
    QTest::newRow("sourceBox") << "sourceBox" << QRectF(4.36, 0.29, 1.84, 2.40);
    QTest::newRow("sourceButtons") << "sourceButtons" << QRectF(0.07, 0.01, 1.70, 2.33);
    // The tops are listed one by one because the steps between them differ, from 0.35 to 0.38
    // inches. With a height of 0.38 some neighbours overlap slightly: the first button ends at
    // 0.45 and the second begins at 0.43.
    const double sourceTops[] = {0.07, 0.43, 0.80, 1.16, 1.51, 1.89};
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("btn%1").arg(i + 1);
        QTest::newRow(qPrintable(name)) << name << QRectF(0.01, sourceTops[i], 1.69, 0.38);
    }
}

void MenuFormTest::geometryFollowsTheInches()
{
    QFETCH(QString, name);
    QFETCH(QRectF, inches);
    Screen s;
    QWidget *w = s.find(name);
    QVERIFY(w);
    const double dpiX = s.form.logicalDpiX(), dpiY = s.form.logicalDpiY();
    const QRect g = w->geometry(); // relative to its container
    // Inches times dpi is seldom a whole number, so each value may be off by one pixel, whichever
    // way the form rounds. On failure the message prints the geometry actually found.
    QVERIFY2(qAbs(g.x() - inches.x() * dpiX) <= 1 && qAbs(g.y() - inches.y() * dpiY) <= 1
                 && qAbs(g.width() - inches.width() * dpiX) <= 1
                 && qAbs(g.height() - inches.height() * dpiY) <= 1,
             qPrintable(QStringLiteral("%1: %2,%3 %4x%5").arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
}

// In the yes column 0 means that no record is marked, and in the checked column that no button is
// expected to be chosen.
void MenuFormTest::sourceButtonsShowTheTable_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("yes");
    QTest::addColumn<int>("checked");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("three, third Yes") << 3 << 3 << 3;
    QTest::newRow("eight, first Yes") << 8 << 1 << 1;
    // The marked record is the seventh, beyond the six buttons, so nothing on screen may appear
    // chosen.
    QTest::newRow("eight, seventh Yes") << 8 << 7 << 0;
}

void MenuFormTest::sourceButtonsShowTheTable()
{
    QFETCH(int, records);
    QFETCH(int, yes);
    QFETCH(int, checked);
    Screen s;
    QList<Source> sources;
    // Counting from 1 keeps yes = 0 from matching any record; otherwise exactly one record gets
    // "Yes".
    for (int i = 1; i <= records; ++i)
        sources << Source{QStringLiteral("S%1").arg(i), QStringLiteral("Archive %1").arg(i),
                          i == yes ? "Yes" : "No"};
    QVERIFY(s.show(sources));
    QStringList expected;
    // Records past the sixth have no button: with eight records the labels run from "Archive 1" to
    // "Archive 6".
    for (int i = 1; i <= qMin(records, 6); ++i)
        expected << QStringLiteral("Archive %1").arg(i);
    QCOMPARE(s.visibleLabels(), expected);
    QCOMPARE(s.checked(), checked);
}

// Qt reads a single "&" in a button's text as the mark of a shortcut key, so the label needs it
// doubled. The box title and the stored choice must keep the single one.
void MenuFormTest::labelsShowAmpersandsAsTheyAre()
{
    Screen s;
    QVERIFY(s.show({{"T&G", "Tools & Games", "Yes"}}));
    QCOMPARE(s.source(1)->text(), QString("Tools && Games")); // shown as one "&"
    // Nothing has been imported for this source yet, so the date and the time are expected blank
    // after their labels.
    s.scripted.dialogs.expectInformation("Tools & Games",
                                         "Source Name = T&G\nDate last Imported = \nTime spent importing = ");
    s.rightClick(s.source(1));
    s.scripted.dialogs.verifyDone();
    // The choice has to hold the description from the table, not the label with its doubled "&",
    // since other texts and settings are built from it.
    QCOMPARE(s.form.commands().choice().getInfoSourceText(), QString("Tools & Games"));
}

// Feeds tags and an ampersand through the label, the tooltip and the information box, each of
// which treats text differently, and expects the user to read the same characters in all three.
void MenuFormTest::markupInSourcesShowsAsText()
{
    Screen s;
    const QString description = QStringLiteral("<b>Bold</b> & <i>Co</i>");
    const QString name = QStringLiteral("<u>B&C</u>");
    QVERIFY(s.createTables({{name, description, "Yes"}, {"Plain", "Plain Source", "No"}}));
    // The real boxes, the menu window on SOURCE.DB as stored.
    QtDialogs boxes;
    // Just the dialogs are real here, the rest of the runtime stays scripted. Being declared
    // before the form, rt is also destroyed after it.
    Runtime rt{boxes, s.scripted.sound, s.scripted.launcher, s.scripted.clock, s.scripted.status,
               s.scripted.waitCursor};
    MenuForm form(rt, s.config, s.forms);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openMenu();
    auto *button = form.findChild<QRadioButton *>("btn1");
    QCOMPARE(button->text(), QString("<b>Bold</b> && <i>Co</i>"));
    // A tooltip that looks like rich text is rendered as HTML. Parsing it the same way and getting
    // the description back shows that its tags were escaped and not interpreted.
    QTextDocument tip;
    tip.setHtml(button->toolTip());
    QVERIFY(Qt::mightBeRichText(button->toolTip()));
    QCOMPARE(tip.toPlainText(), description);

    struct {
        bool found = false;
        Qt::TextFormat format = Qt::AutoText;
        QString title, text;
    } seen;
    // The right click below does not return until the modal box is closed. The timer must
    // therefore be set beforehand: it fires inside the event loop of the box, notes what is shown
    // and presses Ok.
    QTimer::singleShot(0, &form, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a box, seen.found stays false and the check after the click fails.
        if (!box)
            return;
        // Everything is copied out before Ok is pressed, as the box may not outlive the click. The
        // title is taken from the native window.
        seen = {true, box->textFormat(), box->windowHandle()->title(), box->text()};
        box->button(QMessageBox::Ok)->click();
    });
    s.rightClick(button);
    QVERIFY(seen.found);
    // The initial value AutoText would let Qt guess and render the tags, so the format has to be
    // PlainText explicitly.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.title, description);
    // Three lines, the name with its tags.
    QCOMPARE(seen.text, QString("Source Name = <u>B&C</u>\nDate last Imported = \nTime spent importing = "));
    form.close();
}

// Opens the menu on a source table that is no database. One stop box is expected, after which the
// window must still be up, with no sources and with its buttons working.
void MenuFormTest::damagedSourceTableStillOpensTheMenu()
{
    Screen s;
    const QByteArray garbage(4096, '\x5a');
    QVERIFY(writeFile(s.sourcePath(), garbage));
    // The form is shown and opened in separate steps here, because the stop box has to be queued
    // before openMenu reads the table.
    s.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.form));
    s.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + s.sourcePath()
                                                + ": the file is not a database.");
    s.form.openMenu();
    s.scripted.dialogs.verifyDone();
    QVERIFY(s.form.isVisible());
    QCOMPARE(s.visibleLabels(), QStringList());
    // With no source on screen there is no choice, so View Resources must stop with a message and
    // not open the browser.
    s.scripted.dialogs.expectStop("No Source Selected",
                                  "You must select an information source to display first.");
    QTest::mouseClick(s.button("ViewResources_Button"), Qt::LeftButton);
    s.scripted.dialogs.verifyDone();
    s.form.close();
    // Closing normally stores the choice in this table. A file that could not be read must come
    // through that byte for byte.
    QCOMPARE(readAll(s.sourcePath()), garbage);
}

// Follows a choice from the click to the table: button 2 is chosen at first, the click moves the
// choice to 1, and closing turns the stored marks into Yes, No, No.
void MenuFormTest::choosingAndClosingStoresTheChoice()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QCOMPARE(s.checked(), 2);
    QTest::mouseClick(s.source(1), Qt::LeftButton);
    QCOMPARE(s.checked(), 1);
    QCOMPARE(s.form.commands().choice().value(), QString("1"));
    // Puts a settings file in place so that its removal on closing can be seen; without it the
    // last check could pass for no reason.
    QVERIFY(writeViewINI(s.settingsFile(), "View", "x", "y"));
    QSignalSpy closed(&s.form, &MenuForm::closed);
    s.form.close();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(s.selectedValues(), QStringList({"Yes", "No", "No"}));
    QVERIFY(!QFile::exists(s.settingsFile()));
}

// The record is stamped after the menu was opened, so the box can show these facts only if they
// are read from the table at the time of the click.
void MenuFormTest::rightClickShowsImportFacts()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QVERIFY(s.stamp("Garbo/Windows", "00:03:25", QDate(1995, 7, 14)));
    // The date appears in the system's short format, which varies between machines, so the
    // expected text is built with the same locale call.
    s.scripted.dialogs.expectInformation(
        "Garbo Windows Collection",
        "Source Name = Garbo/Windows\nDate last Imported = "
            + QLocale::system().toString(QDate(1995, 7, 14), QLocale::ShortFormat)
            + "\nTime spent importing = 00:03:25");
    s.rightClick(s.source(3));
    s.scripted.dialogs.verifyDone();
    QCOMPARE(s.checked(), 2); // a right-click chooses nothing
    QTest::mouseClick(s.source(1), Qt::LeftButton); // a left click shows no box
    // The count still stands at the one box from the right click, so the left click raised none.
    QCOMPARE(s.scripted.dialogs.shown().size(), 1);
}

// Each name is the object name of a control. The text is compared whole, so a change of wording or
// spacing in the form must be made here as well.
void MenuFormTest::helpTextsOnEnter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("sourceBox") << "sourceBox"
                               << "Select the information source to view or download into.\n\nRight Click on "
                                  "the mouse button to display information on the previous file import.\n\n"
                                  "The setting will be saved when you exit.";
    QTest::newRow("View Resources") << "ViewResources_Button" << "Display view of all available topics/categorys";
    QTest::newRow("Data Import")
        << "Data_Import_Button"
        << "Import data from index file.  The index name depends upon the Information Source.\n\n"
           "Download index as an ASCII file with the name 'simtelix.txt', and place in the :cica: "
           "alais directory.\n\nHold SHIFT down while clicking to minimize timeslicing: ie run MODAL.";
    QTest::newRow("Transfer Log")
        << "TransferLog_Button"
        << "Open NotePad with the list of file names you have selected for downloading.\n\nPress SHIFT while "
           "clicking on this button to clean out the transfer log.\n\nThe transfer log is stored in your "
           ":PRIV: directory.";
    QTest::newRow("Clean")
        << "Clean_Button"
        << "Empty records related to the selected Source.\n\nMoved or Updated files may cause older versions "
           "of the files to appear as new.\n\nThis deletes all records in the database for the selected "
           "source.  Hold down SHIFT to delete ALL records regardless of Source.\n\nRun the import utility "
           "to refresh the database.";
    QTest::newRow("Exit") << "Exit_Button" << "Exit application.";
    QTest::newRow("Catalogue")
        << "catalogueButton"
        << "Sources (Ctrl+Shift+S): add, change or remove information sources.\n\nImport from File "
           "(Ctrl+Shift+I): copy a downloaded index file in under the chosen source's Import Name and import "
           "it.  Dropping the file on a source does the same.\n\nFetch Listing (Ctrl+Shift+L): fetch the chosen "
           "source's listing from its listing address and import it when it changed.  Fetch All Listings does "
           "so for every source with one.\n\nDownload All on the Transfer Log (Ctrl+Shift+D): fetch every file "
           "on the transfer log into your Downloads folder.";
}

// Enters a control that has a help text, then a source button that has none, and expects the first
// text to remain.
void MenuFormTest::helpTextsOnEnter()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    s.enter(s.find(name));
    QCOMPARE(s.help(), text);
    // Nothing clears it: entering a control without a handler keeps the text.
    s.enter(s.source(1));
    QCOMPARE(s.help(), text);
}

// Messages go in through the runtime's status object, not through the form, which proves that the
// form is connected to it for both showing and clearing.
void MenuFormTest::statusBarShowsTheStatusLine()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    s.rt.status.show("Working...Please wait...");
    QCOMPARE(s.find<QStatusBar>("statusBar")->currentMessage(), QString("Working...Please wait..."));
    s.rt.status.clear();
    QCOMPARE(s.find<QStatusBar>("statusBar")->currentMessage(), QString());
}

// YieldStatus is "True" after a plain click and "False" with Shift held. The third row makes sure
// that Shift is not remembered from one click to the next.
void MenuFormTest::shiftClickOnDataImportRunsModal_data()
{
    QTest::addColumn<QList<int>>("modifiers"); // one click each, the last one counts
    QTest::addColumn<QString>("yield");
    QTest::newRow("plain") << QList<int>{0} << "True";
    QTest::newRow("Shift") << QList<int>{int(Qt::ShiftModifier)} << "False";
    QTest::newRow("Shift, then plain") << QList<int>{int(Qt::ShiftModifier), 0} << "True";
    QTest::newRow("Ctrl is not Shift") << QList<int>{int(Qt::ControlModifier)} << "True";
}

void MenuFormTest::shiftClickOnDataImportRunsModal()
{
    QFETCH(QList<int>, modifiers);
    QFETCH(QString, yield);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    for (int m : modifiers) {
        // One question is queued per click. Its text is built from the current choice, and the
        // answer Yes lets the import form open.
        s.scripted.dialogs.expectQuestion("Are you sure?", importQuestion(s.aliases(), s.form.commands().choice()), true);
        QTest::mouseClick(s.button("Data_Import_Button"), Qt::LeftButton, Qt::KeyboardModifiers(m));
    }
    s.scripted.dialogs.verifyDone();
    // Each click must have opened one form. The menu is hidden while that form runs and visible
    // again once it is done.
    QCOMPARE(s.forms.calls.size(), modifiers.size());
    QVERIFY(!s.visibleWhileFormOpen);
    QVERIFY(s.form.isVisible());
    // The file reflects the last click, as each click writes these keys anew. The other three
    // values do not depend on the modifiers.
    QCOMPARE(readIniKey(s.settingsFile(), "Import", "YieldStatus"), yield);
    QCOMPARE(readIniKey(s.settingsFile(), "Import", "sleepEveryNth"), QString("250"));
    QCOMPARE(readIniKey(s.settingsFile(), "Import", "sourceName"), QString("SimTel/Win3"));
    QCOMPARE(readIniKey(s.settingsFile(), "Import", "dialogTitle"), QString("SimTel Windows Archive"));
}

// Return is the main key and Enter the one on the keypad; Qt reports them as different keys, so
// Shift is tried with both.
void MenuFormTest::keyboardReachesTheShiftVariants_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("yield");
    QTest::newRow("Space") << int(Qt::Key_Space) << false << "True";
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << true << "False";
    QTest::newRow("Return") << int(Qt::Key_Return) << false << "True";
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << true << "False";
    QTest::newRow("Shift+Enter") << int(Qt::Key_Enter) << true << "False";
}

void MenuFormTest::keyboardReachesTheShiftVariants()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QString, yield);
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QPushButton *import = s.button("Data_Import_Button");
    // An earlier click with the opposite Shift state is overridden by the key press.
    s.scripted.dialogs.expectQuestion("Are you sure?", importQuestion(s.aliases(), s.form.commands().choice()), false);
    // This click is answered No and thus imports nothing, but it is made with the opposite Shift
    // state. For Shift+Space a plain click comes first, and the key press must still end in
    // "False".
    QTest::mouseClick(import, Qt::LeftButton, shift ? Qt::NoModifier : Qt::ShiftModifier);
    import->setFocus();
    s.scripted.dialogs.expectQuestion("Are you sure?", importQuestion(s.aliases(), s.form.commands().choice()), true);
    QTest::keyClick(import, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    s.scripted.dialogs.verifyDone();
    QCOMPARE(readIniKey(s.settingsFile(), "Import", "YieldStatus"), yield);

    // The same keys on Clean Previous Ver.
    QPushButton *clean = s.button("Clean_Button");
    // Key presses go to the button itself. Shift decides which question appears, the one about all
    // data or the one naming the chosen source, and No leaves the data alone.
    clean->setFocus();
    if (shift)
        s.scripted.dialogs.expectQuestion(
            "Empty Source Database?",
            "This cleans out ALL source data.  Are you sure you want to do this?", false);
    else
        s.scripted.dialogs.expectQuestion(
            "Empty SimTel Windows Archive Data?",
            "This cleans out only SimTel Windows Archive source data.  Are you sure you want to do this?",
            false);
    QTest::keyClick(clean, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
}

// SimTel is the chosen source while the rows belong to the two others, so an empty count
// afterwards shows that Shift ignores the choice.
void MenuFormTest::shiftClickOnCleanAsksForEverything()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QVERIFY(s.fillRows({"CICA/Windows", "Garbo/Windows"}));
    s.scripted.dialogs.expectQuestion(
        "Empty Source Database?", "This cleans out ALL source data.  Are you sure you want to do this?", true);
    // The reminder follows the question only after a Yes, hence the order of the two expectations.
    s.scripted.dialogs.expectInformation(
        "Reminder!", "Remember that the database is empty.  You MUST use the import feature to reload data.");
    QTest::mouseClick(s.button("Clean_Button"), Qt::LeftButton, Qt::ShiftModifier);
    s.scripted.dialogs.verifyDone();
    QCOMPARE(s.rowCounts(), QStringList());
    QVERIFY(s.form.isVisible());
}

// The menu is never opened in this test: the transfer log depends on no source. A plain click
// starts the viewer, a Shift click deletes the log.
void MenuFormTest::transferLogClicks()
{
    Screen s;
    // The viewer is set before a new form is built, as the Screen's own form already exists by
    // now.
    s.config.textViewer = "mousepad";
    MenuForm form(s.rt, s.config, s.forms);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QPushButton *log = form.findChild<QPushButton *>("TransferLog_Button");
    const QString path = s.aliases().priv() + "/get_cica.txt";
    QVERIFY(writeFile(path, "/pub/a/one.zip  A tool\r\n"));
    QTest::mouseClick(log, Qt::LeftButton);
    QCOMPARE(s.scripted.launcher.launches().size(), 1);
    QCOMPARE(s.scripted.launcher.launches().first().program, QString("mousepad"));
    QCOMPARE(s.scripted.launcher.launches().first().arguments, QStringList({path}));
    QTest::mouseClick(log, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(!QFile::exists(path));
    // Still one launch, so the Shift click removed the log without opening it, and the next check
    // shows that it did not ask first.
    QCOMPARE(s.scripted.launcher.launches().size(), 1);
    QVERIFY(s.scripted.dialogs.shown().isEmpty());
    QVERIFY(form.isVisible());
}

// Shift is held on purpose: View Resources has no variant for it and must behave as on a plain
// click.
void MenuFormTest::viewResourcesHidesTheMenuWhileTheBrowserRuns()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QTest::mouseClick(s.source(3), Qt::LeftButton);
    QTest::mouseClick(s.button("ViewResources_Button"), Qt::LeftButton, Qt::ShiftModifier);
    s.scripted.dialogs.verifyDone();
    QCOMPARE(s.forms.calls, QStringList({"browser Garbo Windows Collection"}));
    QVERIFY(!s.visibleWhileFormOpen);
    QVERIFY(s.form.isVisible());
    // These bytes were captured when the browser opened, so the settings must be written before
    // that and not afterwards. The comparison covers the whole file, including the order of the
    // keys.
    QCOMPARE(s.forms.settingsWhenOpened,
             QByteArray("[View]\nsourceName=Garbo/Windows\nsourceDescription=Garbo Windows Collection\n"));
}

// Answers the question once with No and once with Yes. After No the window stays and no closed
// signal is sent; after Yes the signal comes once and the third source is stored as chosen.
void MenuFormTest::exitClosesAndStores()
{
    Screen s;
    QVERIFY(s.show(Fixture::three()));
    QSignalSpy closed(&s.form, &MenuForm::closed);
    QTest::mouseClick(s.source(3), Qt::LeftButton);
    s.scripted.dialogs.expectQuestion("Exit", "Do you want to quit?", false);
    QTest::mouseClick(s.button("Exit_Button"), Qt::LeftButton);
    QVERIFY(s.form.isVisible());
    QCOMPARE(closed.count(), 0);
    s.scripted.dialogs.expectQuestion("Exit", "Do you want to quit?", true);
    QTest::mouseClick(s.button("Exit_Button"), Qt::LeftButton);
    s.scripted.dialogs.verifyDone();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!s.form.isVisible());
    QCOMPARE(s.selectedValues(), QStringList({"No", "No", "Yes"}));
}

// QTEST_MAIN supplies main and the application object that widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MenuFormTest)
#include "tst_menu_form.moc"
