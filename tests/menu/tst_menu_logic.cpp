// The menu's commands on a catalogue of their own: the sources it lists and
// keeps, the boxes it shows, and the forms it opens.
#include "MenuCommandsFixture.h"

#include "shared/Settings.h"

#include <QLocale>

using namespace menutest;

// Runs the menu's commands against tables built for the test, and compares button labels, dialog
// boxes, window events, the settings file and the stored Selected column with fixed expectations.
// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once for each
// row, so a test that needs a Menu builds a fresh one and carries nothing over from the row
// before. Boxes are scripted: the expected title and text are queued before the command that
// raises them, and verifyDone afterwards checks the script. Form and window calls are recorded as
// plain strings, which lets a test compare their order as well as their presence.
class MenuLogicTest : public QObject {
    Q_OBJECT
private slots:
    void openListsSourcesInTableOrder_data();
    void openListsSourcesInTableOrder();
    void duplicateDescriptions();
    void valueOutsideTheButtonsChoosesNothing();
    void closeMovesSelected_data();
    void closeMovesSelected();
    void closeDeletesTheSettingsFile();
    void importInfoBox_data();
    void importInfoBox();
    void importInfoOfUnknownDescriptionShowsNothing();

    void openReportsAnUnreadableSourceTable_data();
    void openReportsAnUnreadableSourceTable();
    void openReportsALockedSourceTable();
    void startupProblemsAreShown();

    void helpTexts();
    void dataImportHelpNamesTheChosenIndex();

    void commandsWithoutSourceStop_data();
    void commandsWithoutSourceStop();
    void dataImportWritesTheImportSection_data();
    void dataImportWritesTheImportSection();
    void dataImportAnsweredNoChangesNothing();
    void formCommandsThatFail_data();
    void formCommandsThatFail();
    void viewResourcesWritesTheViewSection();

    void exitAsksFirst_data();
    void exitAsksFirst();
};

void MenuLogicTest::openListsSourcesInTableOrder_data()
{
    // The columns records and yes describe the table, yes holding the 1-based positions marked
    // Yes. The column buttons is how many labels must appear, value is the choice as text, and
    // chosen is the description that value leads to.
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("yes");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no record") << 0 << QList<int>{} << 0 << "" << "";
    QTest::newRow("three, second Yes") << 3 << QList<int>{2} << 3 << "2" << "Source number 2";
    QTest::newRow("three, none Yes") << 3 << QList<int>{} << 3 << "" << "";
    // Records 1 and 3 are both marked, and the later one wins, so the value is "3".
    QTest::newRow("two Yes: the later") << 3 << QList<int>{1, 3} << 3 << "3" << "Source number 3";
    QTest::newRow("eight, sixth Yes") << 8 << QList<int>{6} << 6 << "6" << "Source number 6";
    // Eight records fill six buttons. The stored choice is still taken over as "7", but no button
    // carries that number, so the chosen description is empty.
    QTest::newRow("eight, only seventh Yes") << 8 << QList<int>{7} << 6 << "7" << "";
    // The later mark wins even when it has no button: the value becomes "8" and chooses nothing,
    // with no fallback to the second source, which does have a button.
    QTest::newRow("eight, second and eighth Yes") << 8 << QList<int>{2, 8} << 6 << "8" << "";
}

void MenuLogicTest::openListsSourcesInTableOrder()
{
    QFETCH(int, records);
    QFETCH(QList<int>, yes);
    QFETCH(int, buttons);
    QFETCH(QString, value);
    QFETCH(QString, chosen);
    Menu m;
    QVERIFY(m.open(numbered(records, yes)));
    QStringList expected;
    // Labels are expected in table order from 1 up to the number of buttons, so eight records must
    // end at "Source number 6".
    for (int i = 1; i <= buttons; ++i)
        expected << QStringLiteral("Source number %1").arg(i);
    QCOMPARE(m.choice().labels(), expected);
    QCOMPARE(m.choice().value(), value);
    QCOMPARE(m.choice().getInfoSourceText(), chosen);
    // The name lookup covers the whole table, not just the visible buttons: with eight records it
    // holds eight entries while labels() holds six.
    QCOMPARE(m.choice().sourceNames().size(), records);
    for (int i = 1; i <= records; ++i) // sources beyond the buttons are still known by name
        QCOMPARE(m.choice().sourceNames().value(QStringLiteral("Source number %1").arg(i)),
                 QStringLiteral("Src%1").arg(i));
}

// Two records share a description, which shows where the lookup by description favours the later
// record and where it favours the earlier one.
void MenuLogicTest::duplicateDescriptions()
{
    Menu m;
    QVERIFY(m.open({{"First", "Same", "No"}, {"Second", "Same", "No"}, {"Third", "Other", "No"}}));
    // Only the first record gets an import date and time, so the text of the box reveals which of
    // the two records was read.
    QVERIFY(m.stamp("First", "00:01:00", QDate(1996, 5, 4)));
    QCOMPARE(m.choice().labels(), QStringList({"Same", "Same", "Other"}));
    // Buttons 1 and 2 both carry "Same", and either one resolves to "Second", the later record.
    // Code that relies on chosenName() can't reach "First" through its button.
    for (const QString value : {"1", "2"}) {
        m.choice().setValue(value);
        QCOMPARE(m.choice().chosenName(), QString("Second"));
    }
    // The right-click box shows the earlier record.
    m.scripted.dialogs.expectInformation(
        "Same", "Source Name = First\nDate last Imported = "
                    + QLocale::system().toString(QDate(1996, 5, 4), QLocale::ShortFormat)
                    + "\nTime spent importing = 00:01:00");
    m.commands.showImportInfo("Same");
}

// The button value is matched as exact text. With three sources, "0" and "4" lie just outside the
// range, while " 1" and "01" would mean button 1 if they were read loosely as numbers, yet they
// must choose nothing.
void MenuLogicTest::valueOutsideTheButtonsChoosesNothing()
{
    Menu m;
    QVERIFY(m.open(numbered(3)));
    for (const QString value : {"", "0", "4", "7", "x", " 1", "01"}) {
        m.choice().setValue(value);
        QVERIFY2(m.choice().getInfoSourceText().isEmpty(), qPrintable(value));
    }
    // A proper value set after the rejected ones works at once, so a bad value leaves no lasting
    // effect.
    m.choice().setValue("3");
    QCOMPARE(m.choice().getInfoSourceText(), QString("Source number 3"));
}

// The columns before and after are the Selected cells of the three records around a close, and
// nextValue is the button that a new reading of the table then preselects.
void MenuLogicTest::closeMovesSelected_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("choose"); // "" keeps the preselection
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("nextValue");
    // The chosen record becomes "Yes", while the cells that were not "Yes" stay as they were: the
    // empty second cell is not turned into "No".
    QTest::newRow("none Yes, first chosen") << QStringList{"No", "", "No"} << "1"
                                            << QStringList{"Yes", "", "No"} << "1";
    // Moving the choice from 2 to 3 touches two cells: the old "Yes" becomes "No" and the third
    // becomes "Yes".
    QTest::newRow("moved to another") << QStringList{"No", "Yes", "No"} << "3"
                                      << QStringList{"No", "No", "Yes"} << "3";
    QTest::newRow("kept") << QStringList{"No", "Yes", "No"} << "" << QStringList{"No", "Yes", "No"}
                          << "2";
    // The later of the two marks is preselected, so the value is "3" although nobody chose a
    // button. The close then clears the surplus mark on the first record.
    QTest::newRow("two Yes, later kept") << QStringList{"Yes", "No", "Yes"} << ""
                                         << QStringList{"No", "No", "Yes"} << "3";
    QTest::newRow("two Yes, earlier chosen") << QStringList{"Yes", "No", "Yes"} << "1"
                                             << QStringList{"Yes", "No", "Yes"} << "3";
    // With no mark and no choice there is nothing to store, so the cells keep their content, the
    // empty one included.
    QTest::newRow("nothing chosen") << QStringList{"No", "No", ""} << ""
                                    << QStringList{"No", "No", ""} << "";
}

void MenuLogicTest::closeMovesSelected()
{
    QFETCH(QStringList, before);
    QFETCH(QString, choose);
    QFETCH(QStringList, after);
    QFETCH(QString, nextValue);
    Menu m;
    QList<Source> sources = numbered(3);
    for (int i = 0; i < 3; ++i)
        sources[i].selected = before[i];
    QVERIFY(m.open(sources));
    // Setting an empty value would clear the preselection, so the rows that mean to keep it must
    // skip setValue altogether.
    if (!choose.isEmpty())
        m.choice().setValue(choose);
    m.commands.close();
    QCOMPARE(m.selectedValues(), after);

    SourceChoice again(m.aliases());
    // A second SourceChoice reads the same stored table afresh, standing in for the next start.
    // Asking m.choice() instead would show the value held in memory and prove nothing about what
    // was kept.
    QVERIFY(again.open());
    QCOMPARE(again.value(), nextValue);
}

void MenuLogicTest::closeDeletesTheSettingsFile()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.commands.close(); // no settings file yet: nothing to delete, nothing shown
    QVERIFY(writeViewINI(m.settingsFile(), "View", "SimTel/Win3", "SimTel Windows Archive"));
    // Confirms that the file really exists before the second close. Without this, the last check
    // would also pass if writeViewINI had written somewhere else.
    QVERIFY(QFile::exists(m.settingsFile()));
    m.commands.close();
    QVERIFY(!QFile::exists(m.settingsFile()));
}

// An invalid QDate stands for a source without an import. The box is still shown then, with
// nothing after the last two equals signs.
void MenuLogicTest::importInfoBox_data()
{
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("never imported") << "" << QDate()
                                    << "Source Name = SimTel/Win3\nDate last Imported = \n"
                                       "Time spent importing = ";
    // The expected date is formatted with the system locale's short format rather than written
    // out, so the row holds on machines with different regional settings.
    QTest::newRow("imported") << "01:02:05" << QDate(1995, 12, 24)
                              << "Source Name = SimTel/Win3\nDate last Imported = "
                                     + QLocale::system().toString(QDate(1995, 12, 24), QLocale::ShortFormat)
                                     + "\nTime spent importing = 01:02:05";
}

void MenuLogicTest::importInfoBox()
{
    QFETCH(QString, elapsed);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    // The row without a date leaves the record unstamped, which tests the table as it was created
    // instead of one with empty values written into it.
    if (date.isValid())
        QVERIFY(m.stamp("SimTel/Win3", elapsed, date));
    m.scripted.dialogs.expectInformation("SimTel Windows Archive", text);
    m.commands.showImportInfo("SimTel Windows Archive");
    // The second source was preselected by open(). Showing the box for a description must not move
    // that choice.
    QCOMPARE(m.choice().value(), QString("2")); // nothing else changes
}

// A description that matches no record is ignored quietly: no box is scripted, and none may have
// been shown.
void MenuLogicTest::importInfoOfUnknownDescriptionShowsNothing()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.commands.showImportInfo("No such archive");
    QVERIFY(m.scripted.dialogs.shown().isEmpty());
}

void MenuLogicTest::openReportsAnUnreadableSourceTable_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("problem"); // after the table file's name
    QTest::newRow("missing") << QByteArray() << ": the file does not exist.";
    QTest::newRow(":cica: missing") << QByteArray("<no cica>") << ": the file does not exist.";
    QTest::newRow("not a database") << QByteArray("Source Name,Selected\nCICA,Yes\n" + QByteArray(600, 'x'))
                                    << ": the file is not a database.";
    QTest::newRow("empty file") << QByteArray("")
                                << ": the file holds no valid SOURCE table (no such table: source.SOURCE).";
    QTest::newRow("directory") << QByteArray("<dir>") << " is a folder, not a regular file.";
}

void MenuLogicTest::openReportsAnUnreadableSourceTable()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    Menu m;
    if (content == "<dir>")
        QVERIFY(QDir().mkpath(m.sourcePath()));
    else if (content == "<no cica>")
        QVERIFY(QDir(m.aliases().cica()).removeRecursively());
    else if (!content.isNull())
        QVERIFY(writeFile(m.sourcePath(), content));
    m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + m.sourcePath() + problem);
    m.commands.open();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.choice().labels().isEmpty());
    QVERIFY(m.choice().getInfoSourceText().isEmpty());

    // The commands that need a source say so; the close touches nothing.
    m.scripted.dialogs.expectStop(noSource, noSourceToImport);
    m.commands.dataImport();
    m.commands.close();
    m.scripted.dialogs.verifyDone();
    if (content == "<dir>")
        QVERIFY(QFileInfo(m.sourcePath()).isDir());
    else if (content == "<no cica>")
        QVERIFY(!QFileInfo::exists(m.aliases().cica()));
    else if (content.isNull())
        QVERIFY(!QFile::exists(m.sourcePath()));
    else
        QCOMPARE(readAll(m.sourcePath()), content);
}

// A second connection holds the table during the open. The tables are created without opening the
// menu, so that the scripted box belongs to the first attempt to read them.
void MenuLogicTest::openReportsALockedSourceTable()
{
    Menu m;
    QVERIFY(m.createTables(Fixture::three()));
    const QByteArray before = readAll(m.sourcePath());
    Database other;
    QVERIFY(other.open(m.sourcePath(), SQLITE_OPEN_READWRITE));
    // The exclusive transaction has to stay open until the command has returned, since it is what
    // keeps the table locked. It changes nothing itself, so the file must equal its earlier bytes
    // after the rollback.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + m.sourcePath()
                                                + ": the table is locked by another program.");
    m.commands.open();
    QVERIFY(m.choice().labels().isEmpty());
    m.scripted.dialogs.verifyDone();
    QVERIFY(other.exec("ROLLBACK"));
    QCOMPARE(readAll(m.sourcePath()), before);
}

// Text passed to open() is shown to the user in both states of the table. With the table missing,
// it follows that error in the same box after a blank line. With the table present, it is shown
// alone and the three sources are still listed.
void MenuLogicTest::startupProblemsAreShown()
{
    Menu m;
    m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + m.sourcePath()
                                                + ": the file does not exist.\n\nIt is broken.");
    m.commands.open("It is broken.");
    QVERIFY(m.createTables(Fixture::three()));
    m.scripted.dialogs.expectStop("Error!", "It is broken.");
    m.commands.open("It is broken.");
    QCOMPARE(m.choice().labels().size(), 3);
}

// The texts are compared to the letter, spacing and line breaks included, so a change of wording
// in MenuCommands has to be repeated here.
void MenuLogicTest::helpTexts()
{
    QCOMPARE(MenuCommands::sourceBoxHelp(),
             QString("Select the information source to view or download into.\n\nRight Click on the "
                     "mouse button to display information on the previous file import.\n\nThe setting "
                     "will be saved when you exit."));
    QCOMPARE(MenuCommands::viewResourcesHelp(), QString("Display view of all available topics/categorys"));
    QCOMPARE(MenuCommands::cleanHelp(),
             QString("Empty records related to the selected Source.\n\nMoved or Updated files may cause "
                     "older versions of the files to appear as new.\n\nThis deletes all records in the "
                     "database for the selected source.  Hold down SHIFT to delete ALL records "
                     "regardless of Source.\n\nRun the import utility to refresh the database."));
    QCOMPARE(MenuCommands::transferLogHelp(),
             QString("Open NotePad with the list of file names you have selected for downloading.\n\n"
                     "Press SHIFT while clicking on this button to clean out the transfer log.\n\nThe "
                     "transfer log is stored in your :PRIV: directory."));
    QCOMPARE(MenuCommands::exitHelp(), QString("Exit application."));
}

void MenuLogicTest::dataImportHelpNamesTheChosenIndex()
{
    // Builds the whole expected text around one file name, so that the three checks differ only in
    // the name between the quotes.
    auto help = [](const QString &file) {
        return "Import data from index file.  The index name depends upon the Information Source.\n\n"
               "Download index as an ASCII file with the name '"
            + file
            + "', and place in the :cica: alais directory.\n\nHold SHIFT down while clicking to "
              "minimize timeslicing: ie run MODAL.";
    };
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    // The name follows the current choice at the time of the call: SimTel is preselected, button 1
    // switches to the CICA index, and an empty value leaves the quotes empty.
    QCOMPARE(m.commands.dataImportHelp(), help("simtelix.txt"));
    m.choice().setValue("1");
    QCOMPARE(m.commands.dataImportHelp(), help("cicaindx.txt"));
    m.choice().setValue("");
    QCOMPARE(m.commands.dataImportHelp(), help(""));
}

void MenuLogicTest::commandsWithoutSourceStop_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("text");
    QTest::newRow("Data Import") << "import" << false << noSourceToImport;
    QTest::newRow("Data Import, Shift") << "import" << true << noSourceToImport;
    QTest::newRow("View Resources")
        << "view" << false << "You must select an information source to display first.";
    QTest::newRow("Clean") << "clean" << false << noSourceToImport;
    QTest::newRow("Clean, Shift") << "clean" << true << noSourceToImport;
}

// A command that lacks a source must stop with its own text, whether Shift was held or not, and
// leave the window, the settings file and the stored rows alone.
void MenuLogicTest::commandsWithoutSourceStop()
{
    QFETCH(QString, command);
    QFETCH(bool, shift);
    QFETCH(QString, text);
    Menu m;
    // The seventh of eight records is marked, so the value is "7" with no button behind it. This
    // gives a filled table without a chosen source, a harder case than an empty one.
    QVERIFY(m.open(numbered(8, {7})));
    // Rows are stored for Src1 so that a clean which ran in spite of the missing source would show
    // in the row counts.
    QVERIFY(m.fillRows({"Src1"}));
    // The Shift state is handed over by the release call ahead of the command. Both buttons get it
    // here because just one of the commands runs afterwards.
    m.commands.dataImportReleased(shift);
    m.commands.cleanReleased(shift);
    m.scripted.dialogs.expectStop(noSource, text);
    if (command == "import")
        m.commands.dataImport();
    else if (command == "view")
        m.commands.viewResources();
    else
        m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.window.events.isEmpty());
    QVERIFY(!QFile::exists(m.settingsFile()));
    QCOMPARE(m.rowCounts(), QStringList({"Src1: 2/4"}));
}

void MenuLogicTest::dataImportWritesTheImportSection_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("yield");
    QTest::newRow("plain: a normal run") << false << "True";
    QTest::newRow("Shift: a modal run") << true << "False";
}

void MenuLogicTest::dataImportWritesTheImportSection()
{
    QFETCH(bool, shift);
    QFETCH(QString, yield);
    Menu m;
    QVERIFY(m.open({{"A, b..c d", "Odd \"%*\" Ærø", "Yes"}}));
    QVERIFY(writeViewINI(m.settingsFile(), "View", "Kept", "Kept too"));
    QVERIFY(m.commands.sleepDuringImport());
    m.commands.dataImportReleased(shift);
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion(m.aliases(), m.commands.choice()), true);
    m.commands.dataImport();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.window.events, QStringList({"hide", "import", "show"}));
    QCOMPARE(m.forms.settingsWhenOpened,
             ("[View]\nsourceName=Kept\nsourceDescription=Kept too\n\n[Import]\nYieldStatus=" + yield
              + "\nsourceName=A, b..c d\nsleepEveryNth=250\ndialogTitle=Odd \"%*\" Ærø\n")
                 .toUtf8());
}

void MenuLogicTest::dataImportAnsweredNoChangesNothing()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion(m.aliases(), m.commands.choice()), false);
    m.commands.dataImport();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.window.events.isEmpty());
    QVERIFY(m.forms.calls.isEmpty());
    QVERIFY(!QFile::exists(m.settingsFile()));
}

void MenuLogicTest::formCommandsThatFail_data()
{
    QTest::addColumn<bool>("import"); // Data Import, or else View Resources
    QTest::addColumn<QString>("cause"); // "no priv" or "form fails"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("events");
    // No settings file can be written: stopped before the menu hides.
    QTest::newRow("Data Import, no :priv:") << true << "no priv" << "Write Error" << writeError << QStringList();
    QTest::newRow("View Resources, no :priv:") << false << "no priv" << "Write Error" << writeError << QStringList();
    // A form that cannot open: the menu shows again.
    QTest::newRow("Data Import, form fails") << true << "form fails" << "Error!"
                                             << "Unable to open form :cica:importer\n\nIt fell over."
                                             << QStringList{"hide", "import", "show"};
    QTest::newRow("View Resources, form fails")
        << false << "form fails" << "Error!" << "Unable to open form :cica:browser\n\nIt fell over."
        << QStringList{"hide", "browser SimTel Windows Archive", "show"};
}

void MenuLogicTest::formCommandsThatFail()
{
    QFETCH(bool, import);
    QFETCH(QString, cause);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, events);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    // Removing the private directory leaves no place for the settings file, while the fail flag
    // lets that file be written and makes the form itself fail.
    if (cause == "no priv")
        QVERIFY(QDir(m.aliases().priv()).removeRecursively());
    else
        m.forms.fail = true;
    runMeetingStop(m, import, title, text);
    QCOMPARE(m.window.events, events);
    // The form is reached only if the settings could be written. With the directory gone, the
    // command has to stop earlier, and it must not create the directory again, as the next check
    // shows.
    QCOMPARE(m.forms.calls.isEmpty(), cause == "no priv");
    QCOMPARE(QFileInfo::exists(m.aliases().priv()), cause != "no priv");
}

void MenuLogicTest::viewResourcesWritesTheViewSection()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.choice().setValue("3");
    // No question is scripted here, because viewing asks for no confirmation, unlike the import.
    m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.window.events, QStringList({"hide", "browser Garbo Windows Collection", "show"}));
    QCOMPARE(m.forms.settingsWhenOpened,
             QByteArray("[View]\nsourceName=Garbo/Windows\nsourceDescription=Garbo Windows Collection\n"));
}

void MenuLogicTest::exitAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// The window gets its close event after a Yes. After a No the list of events stays empty.
void MenuLogicTest::exitAsksFirst()
{
    QFETCH(bool, answer);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.scripted.dialogs.expectQuestion("Exit", "Do you want to quit?", answer);
    m.commands.exit();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.window.events, answer ? QStringList({"close"}) : QStringList());
}

// Supplies main() with an application object. The moc output is included below because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MenuLogicTest)
#include "tst_menu_logic.moc"
