#include "MenuFixture.h"
#include "tests/catalogue/OddFiles.h"

#include "menu/MenuCommands.h"
#include "menu/SourceChoice.h"
#include "shared/Settings.h"

#include <QLocale>
#include <QStandardPaths>

using namespace menutest;

namespace {
struct FakeWindow final : MenuWindow {
    void hideWindow() override { events << QStringLiteral("hide"); }
    void showWindow() override { events << QStringLiteral("show"); }
    void closeWindow() override { events << QStringLiteral("close"); }
    QStringList events;
};

// Passes boxes on, noting whether the waiting pointer or a status text was up.
struct StateAtBox final : Dialogs {
    StateAtBox(Dialogs &next, const WaitCursor &cursor, const StatusLine &status)
        : next_(next), cursor_(cursor), status_(status) {}
    void stop(const QString &title, const QString &text) override { note(); next_.stop(title, text); }
    void information(const QString &title, const QString &text) override
    {
        note();
        next_.information(title, text);
    }
    bool question(const QString &title, const QString &text) override
    {
        note();
        return next_.question(title, text);
    }
    QStringList states;

private:
    void note() { states << (cursor_.active() ? "waiting" : "arrow") + QString("|") + status_.text(); }
    Dialogs &next_;
    const WaitCursor &cursor_;
    const StatusLine &status_;
};

// The fixture with the menu's logic opened on it.
struct Menu : Fixture {
    FakeWindow window;
    MenuCommands commands{rt, config, forms, window};
    Menu() { forms.whileOpen = [this] { window.events << forms.calls.constLast(); }; }
    SourceChoice &choice() { return commands.choice(); }
    bool open(const QList<Source> &sources)
    {
        if (!createTables(sources))
            return false;
        commands.open();
        return true;
    }
};

QList<Source> numbered(int count, const QList<int> &yes = {})
{
    QList<Source> out;
    for (int i = 1; i <= count; ++i)
        out << Source{QStringLiteral("Src%1").arg(i), QStringLiteral("Source number %1").arg(i),
                      yes.contains(i) ? QStringLiteral("Yes") : QStringLiteral("No")};
    return out;
}

const QString noSource = QStringLiteral("No Source Selected");
const QString noSourceToImport = QStringLiteral("You must select an information source to import to.");
const QString writeError = QStringLiteral("Unable to write INI file.  Make sure a :priv: alias exists!");
const QString categoryFailed =
    QStringLiteral("The Delete query of the Category Database failed.  Watch out for falling rocks!");
const QString filesFailed =
    QStringLiteral("The Delete query of the Files Database failed.  Watch out for falling rocks!");
const QString reminder =
    QStringLiteral("Remember that the database is empty.  You MUST use the import feature to reload data.");
const QString allQuestion =
    QStringLiteral("This cleans out ALL source data.  Are you sure you want to do this?");
const QString importQuestion =
    QStringLiteral("Uploading can take a while.  Are you sure you want to do this?");

QString cleanTitle(const QString &d)
{
    return QStringLiteral("Empty ") + d + QStringLiteral(" Data?");
}
QString cleanText(const QString &d)
{
    return QStringLiteral("This cleans out only ") + d
        + QStringLiteral(" source data.  Are you sure you want to do this?");
}
} // namespace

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
    void writeErrorStopsBeforeHiding_data();
    void writeErrorStopsBeforeHiding();
    void viewResourcesWritesTheViewSection();
    void formThatCannotOpenShowsTheMenuAgain_data();
    void formThatCannotOpenShowsTheMenuAgain();

    void cleanRemovesExactlyOneSource_data();
    void cleanRemovesExactlyOneSource();
    void cleanAnsweredNoDeletesNothing_data();
    void cleanAnsweredNoDeletesNothing();
    void cleanOfSourceWithoutRowsIsSilent();
    void shiftCleanEmptiesBothTablesAndKeepsSources();
    void cleanReportsTablesThatFail_data();
    void cleanReportsTablesThatFail();
    void cleanReportsALockedTable();

    void transferLogStartsTheViewer_data();
    void transferLogStartsTheViewer();
    void transferLogViewerThatFailsIsNamed_data();
    void transferLogViewerThatFailsIsNamed();
    void shiftTransferLogDeletesSilently();
    void lineBreakInTheSourceIsNamed_data();
    void lineBreakInTheSourceIsNamed();
    void oddSettingsFileIsNamed_data();
    void oddSettingsFileIsNamed();
    void oddTransferLogIsNamed_data();
    void oddTransferLogIsNamed();

    void exitAsksFirst_data();
    void exitAsksFirst();
};

void MenuLogicTest::openListsSourcesInTableOrder_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("yes");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no record") << 0 << QList<int>{} << 0 << "" << "";
    QTest::newRow("three, second Yes") << 3 << QList<int>{2} << 3 << "2" << "Source number 2";
    QTest::newRow("three, none Yes") << 3 << QList<int>{} << 3 << "" << "";
    QTest::newRow("two Yes: the later") << 3 << QList<int>{1, 3} << 3 << "3" << "Source number 3";
    QTest::newRow("eight, sixth Yes") << 8 << QList<int>{6} << 6 << "6" << "Source number 6";
    QTest::newRow("eight, only seventh Yes") << 8 << QList<int>{7} << 6 << "7" << "";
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
    for (int i = 1; i <= buttons; ++i)
        expected << QStringLiteral("Source number %1").arg(i);
    QCOMPARE(m.choice().labels(), expected);
    QCOMPARE(m.choice().value(), value);
    QCOMPARE(m.choice().getInfoSourceText(), chosen);
    QCOMPARE(m.choice().sourceNames().size(), records);
    for (int i = 1; i <= records; ++i) // sources beyond the buttons are still known by name
        QCOMPARE(m.choice().sourceNames().value(QStringLiteral("Source number %1").arg(i)),
                 QStringLiteral("Src%1").arg(i));
}

void MenuLogicTest::duplicateDescriptions()
{
    Menu m;
    QVERIFY(m.open({{"First", "Same", "No"}, {"Second", "Same", "No"}, {"Third", "Other", "No"}}));
    QVERIFY(m.stamp("First", "00:01:00", QDate(1996, 5, 4)));
    QCOMPARE(m.choice().labels(), QStringList({"Same", "Same", "Other"}));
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

void MenuLogicTest::valueOutsideTheButtonsChoosesNothing()
{
    Menu m;
    QVERIFY(m.open(numbered(3)));
    for (const QString value : {"", "0", "4", "7", "x", " 1", "01"}) {
        m.choice().setValue(value);
        QVERIFY2(m.choice().getInfoSourceText().isEmpty(), qPrintable(value));
    }
    m.choice().setValue("3");
    QCOMPARE(m.choice().getInfoSourceText(), QString("Source number 3"));
}

void MenuLogicTest::closeMovesSelected_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("choose"); // "" keeps the preselection
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("nextValue");
    QTest::newRow("none Yes, first chosen") << QStringList{"No", "", "No"} << "1"
                                            << QStringList{"Yes", "", "No"} << "1";
    QTest::newRow("moved to another") << QStringList{"No", "Yes", "No"} << "3"
                                      << QStringList{"No", "No", "Yes"} << "3";
    QTest::newRow("kept") << QStringList{"No", "Yes", "No"} << "" << QStringList{"No", "Yes", "No"}
                          << "2";
    QTest::newRow("two Yes, later kept") << QStringList{"Yes", "No", "Yes"} << ""
                                         << QStringList{"No", "No", "Yes"} << "3";
    QTest::newRow("two Yes, earlier chosen") << QStringList{"Yes", "No", "Yes"} << "1"
                                             << QStringList{"Yes", "No", "Yes"} << "3";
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
    if (!choose.isEmpty())
        m.choice().setValue(choose);
    m.commands.close();
    QCOMPARE(m.selectedValues(), after);

    SourceChoice again(m.aliases());
    QVERIFY(again.open());
    QCOMPARE(again.value(), nextValue);
}

void MenuLogicTest::closeDeletesTheSettingsFile()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.commands.close(); // no settings file yet: nothing to delete, nothing shown
    QVERIFY(writeViewINI(m.settingsFile(), "View", "SimTel/Win3", "SimTel Windows Archive"));
    QVERIFY(QFile::exists(m.settingsFile()));
    m.commands.close();
    QVERIFY(!QFile::exists(m.settingsFile()));
}

void MenuLogicTest::importInfoBox_data()
{
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("never imported") << "" << QDate()
                                    << "Source Name = SimTel/Win3\nDate last Imported = \n"
                                       "Time spent importing = ";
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
    if (date.isValid())
        QVERIFY(m.stamp("SimTel/Win3", elapsed, date));
    m.scripted.dialogs.expectInformation("SimTel Windows Archive", text);
    m.commands.showImportInfo("SimTel Windows Archive");
    QCOMPARE(m.choice().value(), QString("2")); // nothing else changes
}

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
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray() << "the file does not exist.";
    QTest::newRow(":cica: missing") << QByteArray("<no cica>") << "the file does not exist.";
    QTest::newRow("not a database") << QByteArray("Source Name,Selected\nCICA,Yes\n" + QByteArray(600, 'x'))
                                    << "the file is not a database.";
    QTest::newRow("empty file") << QByteArray("")
                                << "the file holds no valid SOURCE table (no such table: source.SOURCE).";
    QTest::newRow("directory") << QByteArray("<dir>") << "this is not a file.";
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
    m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + m.sourcePath()
                                                + ": " + problem);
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

void MenuLogicTest::openReportsALockedSourceTable()
{
    Menu m;
    QVERIFY(m.createTables(Fixture::three()));
    const QByteArray before = readAll(m.sourcePath());
    Database other;
    QVERIFY(other.open(m.sourcePath(), SQLITE_OPEN_READWRITE));
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + m.sourcePath()
                                                + ": the table is locked by another program.");
    m.commands.open();
    QVERIFY(m.choice().labels().isEmpty());
    m.scripted.dialogs.verifyDone();
    QVERIFY(other.exec("ROLLBACK"));
    QCOMPARE(readAll(m.sourcePath()), before);
}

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
    auto help = [](const QString &file) {
        return "Import data from index file.  The index name depends upon the Information Source.\n\n"
               "Download index as an ASCII file with the name '"
            + file
            + "', and place in the :cica: alais directory.\n\nHold SHIFT down while clicking to "
              "minimize timeslicing: ie run MODAL.";
    };
    Menu m;
    QVERIFY(m.open(Fixture::three()));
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

void MenuLogicTest::commandsWithoutSourceStop()
{
    QFETCH(QString, command);
    QFETCH(bool, shift);
    QFETCH(QString, text);
    Menu m;
    QVERIFY(m.open(numbered(8, {7})));
    QVERIFY(m.fillRows({"Src1"}));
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
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion, true);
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
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion, false);
    m.commands.dataImport();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.window.events.isEmpty());
    QVERIFY(m.forms.calls.isEmpty());
    QVERIFY(!QFile::exists(m.settingsFile()));
}

void MenuLogicTest::writeErrorStopsBeforeHiding_data()
{
    QTest::addColumn<bool>("import");
    QTest::newRow("Data Import") << true;
    QTest::newRow("View Resources") << false;
}

void MenuLogicTest::writeErrorStopsBeforeHiding()
{
    QFETCH(bool, import);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(QDir(m.aliases().priv()).removeRecursively());
    if (import)
        m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion, true);
    m.scripted.dialogs.expectStop("Write Error", writeError);
    if (import)
        m.commands.dataImport();
    else
        m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.window.events.isEmpty());
    QVERIFY(m.forms.calls.isEmpty());
    QVERIFY(!QFileInfo::exists(m.aliases().priv()));
}

void MenuLogicTest::viewResourcesWritesTheViewSection()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.choice().setValue("3");
    m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.window.events, QStringList({"hide", "browser Garbo Windows Collection", "show"}));
    QCOMPARE(m.forms.settingsWhenOpened,
             QByteArray("[View]\nsourceName=Garbo/Windows\nsourceDescription=Garbo Windows Collection\n"));
}

void MenuLogicTest::formThatCannotOpenShowsTheMenuAgain_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("text");
    QTest::newRow("import form") << true << "Unable to open form :cica:importer\n\nIt fell over.";
    QTest::newRow("browser") << false << "Unable to open form :cica:browser\n\nIt fell over.";
}

void MenuLogicTest::formThatCannotOpenShowsTheMenuAgain()
{
    QFETCH(bool, import);
    QFETCH(QString, text);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    m.forms.fail = true;
    if (import)
        m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion, true);
    m.scripted.dialogs.expectStop("Error!", text);
    if (import)
        m.commands.dataImport();
    else
        m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.window.events.constFirst(), QString("hide"));
    QCOMPARE(m.window.events.constLast(), QString("show"));
}

void MenuLogicTest::cleanRemovesExactlyOneSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "CICA/Windows";
    QTest::newRow("comma, dots, blank") << "a,b..c d";
    QTest::newRow("quotes and wildcards") << "It's \"%\" *";
    QTest::newRow("non-ASCII") << "Ærø/Øst";
}

void MenuLogicTest::cleanRemovesExactlyOneSource()
{
    QFETCH(QString, name);
    Menu m;
    // Neighbours that a pattern or a cut-off name would also hit.
    const QStringList others = {"a", "a,b", "a,b..c", "A,B..C D", "It's", "Ærø", name + " "};
    QList<Source> sources{{name, "The chosen one", "Yes"}};
    for (const QString &other : others)
        sources << Source{other, "Other " + other, "No"};
    QVERIFY(m.open(sources));
    QVERIFY(m.fillRows(QStringList(others) << name));
    const QByteArray sourceBefore = readAll(m.sourcePath());
    m.scripted.dialogs.expectQuestion(cleanTitle("The chosen one"), cleanText("The chosen one"), true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QStringList expected;
    QStringList sorted = others;
    std::sort(sorted.begin(), sorted.end());
    for (const QString &other : sorted)
        expected << other + ": 2/4";
    QCOMPARE(m.rowCounts(), expected);
    QCOMPARE(readAll(m.sourcePath()), sourceBefore);
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QCOMPARE(m.scripted.waitCursor.timesBegun(), 1);
    QVERIFY(!m.scripted.waitCursor.active());
}

void MenuLogicTest::cleanAnsweredNoDeletesNothing_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("plain") << false;
    QTest::newRow("Shift") << true;
}

void MenuLogicTest::cleanAnsweredNoDeletesNothing()
{
    QFETCH(bool, shift);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    m.commands.cleanReleased(shift);
    if (shift)
        m.scripted.dialogs.expectQuestion("Empty Source Database?", allQuestion, false);
    else
        m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"),
                                          cleanText("SimTel Windows Archive"), false);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4", "SimTel/Win3: 2/4"}));
    QVERIFY(m.scripted.statusHistory.isEmpty());
    QVERIFY(m.window.events.isEmpty());
}

void MenuLogicTest::cleanOfSourceWithoutRowsIsSilent()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows"}));
    m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"),
                                      cleanText("SimTel Windows Archive"), true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.scripted.dialogs.shown().size(), 1);
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4"}));
}

void MenuLogicTest::shiftCleanEmptiesBothTablesAndKeepsSources()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.stamp("CICA/Windows", "00:10:00", QDate(1996, 1, 2)));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3", "Garbo/Windows"}));
    const QByteArray sourceBefore = readAll(m.sourcePath());
    m.commands.cleanReleased(true);
    m.scripted.dialogs.expectQuestion("Empty Source Database?", allQuestion, true);
    m.scripted.dialogs.expectInformation("Reminder!", reminder);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList());
    QCOMPARE(readAll(m.sourcePath()), sourceBefore);
    QCOMPARE(m.selectedValues(), QStringList({"No", "Yes", "No"}));
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QVERIFY(!m.scripted.waitCursor.active());
    QCOMPARE(m.window.events, QStringList({"show"}));
}

void MenuLogicTest::cleanReportsTablesThatFail_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("broken"); // "ctgry" or "files"
    QTest::addColumn<QString>("how");    // "missing" or "garbage"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain, CTGRY.DB missing") << false << "ctgry" << "missing" << "Error" << categoryFailed;
    QTest::newRow("plain, FILES.DB not a database")
        << false << "files" << "garbage" << "Error" << filesFailed;
    QTest::newRow("Shift, CTGRY.DB missing") << true << "ctgry" << "missing" << "Error!"
                                             << "Unable to open file :cica:ctgry.db";
    QTest::newRow("Shift, FILES.DB not a database") << true << "files" << "garbage" << "Error!"
                                                    << "Unable to open file :cica:files.db";
}

void MenuLogicTest::cleanReportsTablesThatFail()
{
    QFETCH(bool, shift);
    QFETCH(QString, broken);
    QFETCH(QString, how);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    const QString brokenPath = broken == "ctgry" ? m.categoryPath() : m.filesPath();
    const QByteArray garbage = QByteArray(2048, 'G');
    QVERIFY(QFile::remove(brokenPath));
    if (how == "garbage")
        QVERIFY(writeFile(brokenPath, garbage));

    StateAtBox watched(m.scripted.dialogs, m.scripted.waitCursor, m.scripted.status);
    Runtime rt{watched, m.scripted.sound, m.scripted.launcher, m.scripted.clock, m.scripted.status,
               m.scripted.waitCursor};
    MenuCommands commands(rt, m.config, m.forms, m.window);
    commands.open();
    commands.cleanReleased(shift);
    if (shift)
        m.scripted.dialogs.expectQuestion("Empty Source Database?", allQuestion, true);
    else
        m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"),
                                          cleanText("SimTel Windows Archive"), true);
    m.scripted.dialogs.expectStop(title, text);
    if (shift)
        m.scripted.dialogs.expectInformation("Reminder!", reminder);
    commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // Every box, the failure's too, comes with the arrow pointer and no status text.
    QCOMPARE(watched.states, QStringList(shift ? 3 : 2, "arrow|"));

    // The broken table is left as it was; the other one was still cleaned.
    if (how == "garbage")
        QCOMPARE(readAll(brokenPath), garbage);
    else
        QVERIFY(!QFile::exists(brokenPath));
    Catalogue cat(m.aliases());
    const Table intact = broken == "ctgry" ? Table::Files : Table::Category;
    QVERIFY(cat.open(intact));
    Statement count = cat.database().prepare(broken == "ctgry"
                                                 ? "SELECT \"Source Name\" FROM files.FILES"
                                                 : "SELECT \"Source Name\" FROM ctgry.CTGRY");
    QStringList left;
    while (count.step() == SQLITE_ROW)
        left << count.text(0);
    left.removeDuplicates();
    QCOMPARE(left, shift ? QStringList() : QStringList({"CICA/Windows"}));
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QVERIFY(!m.scripted.waitCursor.active());
}

void MenuLogicTest::cleanReportsALockedTable()
{
    // Another Tarnwick holds FILES.DB for itself: the box comes, and after it the menu works on.
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"SimTel/Win3"}));
    Database other;
    QVERIFY(other.open(m.filesPath(), SQLITE_OPEN_READWRITE));
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"),
                                      cleanText("SimTel Windows Archive"), true);
    m.scripted.dialogs.expectStop("Error", filesFailed);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QVERIFY(other.exec("ROLLBACK"));
    other.close();
    QCOMPARE(m.rowCounts(), QStringList({"SimTel/Win3: 0/4"}));

    m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"),
                                      cleanText("SimTel Windows Archive"), true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList());
}

void MenuLogicTest::transferLogStartsTheViewer_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::newRow("configured viewer") << "mousepad";
    QTest::newRow("desktop default") << "";
}

void MenuLogicTest::transferLogStartsTheViewer()
{
    QFETCH(QString, viewer);
    Menu m;
    // A private folder whose path a shell would split or expand.
    m.config.aliases = Aliases(m.aliases().cica(), m.dir.filePath("my priv; $HOME 'x'"));
    m.config.textViewer = viewer;
    QVERIFY(QDir().mkpath(m.aliases().priv()));
    MenuCommands commands(m.rt, m.config, m.forms, m.window);
    const QString log = m.aliases().priv() + "/get_cica.txt";
    QVERIFY(writeFile(log, "/pub/a/one.zip  A tool\r\n"));
    commands.viewTransferLog();
    if (viewer.isEmpty()) {
        QVERIFY(m.scripted.launcher.launches().isEmpty());
        QCOMPARE(m.scripted.launcher.opened(), QStringList({log}));
    } else {
        QCOMPARE(m.scripted.launcher.launches().size(), 1);
        QCOMPARE(m.scripted.launcher.launches().first().program, viewer);
        QCOMPARE(m.scripted.launcher.launches().first().arguments, QStringList({log}));
    }
    QVERIFY(QFile::exists(log));
    QVERIFY(m.scripted.dialogs.shown().isEmpty());
    QVERIFY(m.window.events.isEmpty());
}

void MenuLogicTest::transferLogViewerThatFailsIsNamed_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QString>("why");
    QTest::newRow("configured viewer")
        << "no-such-viewer" << "the viewer \"no-such-viewer\" could not be started.\n\nCheck %1.";
    QTest::newRow("no desktop launcher")
        << "" << "the desktop has no program for text files.\n\nName a plain-text viewer as %1, "
                 "for example viewer=mousepad.";
}

void MenuLogicTest::transferLogViewerThatFailsIsNamed()
{
    QFETCH(QString, viewer);
    QFETCH(QString, why);
    Menu m;
    m.config.textViewer = viewer;
    MenuCommands commands(m.rt, m.config, m.forms, m.window);
    m.scripted.launcher.setResult(false);
    const QString log = m.aliases().transferLogFile();
    m.scripted.dialogs.expectStop(
        "Viewer Failed",
        QStringLiteral("Unable to show the transfer log %1: ").arg(log)
            + why.arg(QStringLiteral("[Programs] viewer in ") + m.config.configFile));
    commands.viewTransferLog();
    m.scripted.dialogs.verifyDone();
    QVERIFY(!QFile::exists(log)); // nothing is made
    QVERIFY(m.window.events.isEmpty());
}

void MenuLogicTest::shiftTransferLogDeletesSilently()
{
    Menu m;
    const QString log = m.aliases().priv() + "/get_cica.txt";
    QVERIFY(writeFile(log, "/pub/a/one.zip  A tool\r\n"));
    m.commands.transferLogReleased(true);
    m.commands.viewTransferLog();
    QVERIFY(!QFile::exists(log));
    m.commands.viewTransferLog(); // no log any more: still nothing to see
    QVERIFY(m.scripted.dialogs.shown().isEmpty());
    QVERIFY(m.scripted.launcher.launches().isEmpty());
    QVERIFY(m.scripted.launcher.opened().isEmpty());
    QVERIFY(m.scripted.sound.events().isEmpty());
}

void MenuLogicTest::lineBreakInTheSourceIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("LF in the description") << "CICA" << "Two\nlines";
    QTest::newRow("CR in the name") << "CI\rCA" << "One line";
}

void MenuLogicTest::lineBreakInTheSourceIsNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    Menu m;
    QVERIFY(m.open({{name, description, "Yes"}}));
    const QString text = writeError
        + "\n\nThe source's name or description holds a line break, which the settings file cannot hold.";
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion, true);
    m.scripted.dialogs.expectStop("Write Error", text);
    m.commands.dataImport();
    m.scripted.dialogs.expectStop("Write Error", text);
    m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.forms.calls.isEmpty());
}

void MenuLogicTest::oddSettingsFileIsNamed_data()
{
    oddfiles::addRows();
}

void MenuLogicTest::oddSettingsFileIsNamed()
{
    QFETCH(oddfiles::Kind, kind);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(oddfiles::make(kind, m.settingsFile()));
    const QString text = writeError + "\n\n" + m.settingsFile() + " is " + oddfiles::kindText(kind)
        + ", not a regular file.";
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion, true);
    m.scripted.dialogs.expectStop("Write Error", text);
    m.commands.dataImport();
    m.scripted.dialogs.expectStop("Write Error", text);
    m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.forms.calls.isEmpty());
    // Closing leaves what is not our settings file alone.
    m.commands.close();
    QVERIFY(oddfiles::unchanged(kind, m.settingsFile()));
}

void MenuLogicTest::oddTransferLogIsNamed_data()
{
    oddfiles::addRows();
}

void MenuLogicTest::oddTransferLogIsNamed()
{
    QFETCH(oddfiles::Kind, kind);
    Menu m;
    const QString log = m.aliases().priv() + "/get_cica.txt";
    QVERIFY(oddfiles::make(kind, log));
    const QString what = log + " is " + oddfiles::kindText(kind) + ", not a regular file.";
    m.scripted.dialogs.expectStop("Error", "Unable to show the transfer log.\n" + what);
    m.commands.viewTransferLog();
    m.commands.transferLogReleased(true);
    m.scripted.dialogs.expectStop("Error", "Unable to delete the transfer log.\n" + what);
    m.commands.viewTransferLog();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.scripted.launcher.launches().isEmpty());
    QVERIFY(m.scripted.launcher.opened().isEmpty());
    QVERIFY(oddfiles::unchanged(kind, log));
}

void MenuLogicTest::exitAsksFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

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

QTEST_MAIN(MenuLogicTest)
#include "tst_menu_logic.moc"
