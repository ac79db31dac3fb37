// The real menu with the real import form and browser, over the delivered
// catalogue in a temporary folder, driven the way a user drives them.
#include "MenuDriving.h"

#include "menu/MenuForm.h"
#include "menu/QtFormLauncher.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace e2e;

// Each test builds its own Site, so no test relies on the catalogue another one left. Within a
// test the boxes are scripted first, then the click is sent, then verifyDone() checks them,
// because the boxes come up while the click is still running. The functions ending in _data supply
// the rows that Qt Test feeds, one run per row, to the function of the same name.
class E2eSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void typicalSession();
    void formThatCannotOpenShowsTheMenuAgain_data();
    void formThatCannotOpenShowsTheMenuAgain();
    void settingsThatCannotBeWritten();
    void cleanOverBrokenTables_data();
    void cleanOverBrokenTables();
};

namespace {

using Shown = QMap<QString, QList<ShownFile>>;

// A launcher whose forms cannot be opened at all.
class UnopenableForms final : public FormLauncher {
public:
    bool openImport() override { return failed(QStringLiteral("The import form could not be built.")); }
    bool openBrowser(const QString &) override { return failed(QStringLiteral("The browser could not be built.")); }
};

// The delivered CICA listing's categories and files in the browser's order
// (key order: by date within a category). The later listing keeps every file
// and adds the ones marked `later`.
struct Listed {
    // The texts are plain ASCII literals, turned into QString only when cicaAsShown() builds the
    // expected result.
    const char *name;
    const char *description;
    // Defaults to false, so only the files added by the later listing need a third value.
    bool later = false;
};
// The category names end in a space, and that space takes part in the map keys and in the exact
// match of clickCategory(). The table also explains the row counts checked below: 6+3+5+5+3+5 = 27
// files at first, and 2+1+1+2 = 6 marked `later`, which makes 33. A file added or moved here must
// agree with those counts and with the delivered listings.
const QList<std::pair<const char *, QList<Listed>>> cicaListing{
    {"Desktop Utilities ",
     {{"wallpapr.zip", "Tiled wallpaper collection, 40 patterns"},
      {"clock20.zip", "Analog clock for the desktop, version 2.0"},
      {"scrsav14.zip", "Screen saver with twelve modules"},
      {"icnmgr31.zip", "Icon manager: sort icons into groups"},
      {"tbar15.zip", "Floating toolbar for programs and files"},
      {"deskmn22.zip", "Desktop menu launcher, version 2.2"},
      {"deskmn23.zip", "Desktop menu launcher, version 2.3", true},
      {"calndr10.zip", "Desktop calendar with reminders", true}}},
    {"Fonts ",
     {{"fntview3.zip", "Font viewer that prints sample sheets"},
      {"ttfont1.zip", "Twenty TrueType fonts for headings"},
      {"ttfont2.zip", "Script and handwriting TrueType fonts"}}},
    {"Games ",
     {{"tetwin.zip", "Falling blocks puzzle"},
      {"mines2.zip", "Minesweeper clone with sound"},
      {"cards11.zip", "Solitaire collection, eleven games"},
      {"chess4.zip", "Chess with a 3D board"},
      {"golf18.zip", "Mini golf, eighteen holes"},
      {"bridge3.zip", "Contract bridge for one player", true}}},
    {"Internet Tools ",
     {{"wsirc14.zip", "Chat client for IRC networks"},
      {"popmail2.zip", "Mail client for POP3 and SMTP"},
      {"tcpdial.zip", "Winsock TCP/IP stack for dial-up lines"},
      {"webrov20.zip", "Web browser, version 2.0"},
      {"ftpwin32.zip", "FTP client with two panes"},
      {"ftpwin33.zip", "FTP client with two panes, version 3.3", true}}},
    {"Programmer's Tools ",
     {{"resview.zip", "Resource viewer for EXE and DLL files"},
      {"vbxlib14.zip", "Control library for Visual Basic"},
      {"hlpedit2.zip", "Editor for WinHelp projects"}}},
    {"Utilities ",
     {{"pkz204g.exe", "PKZIP archiver, DOS version 2.04g"},
      {"unzip51.zip", "Free unzipper, version 5.1"},
      {"diskcat3.zip", "Disk cataloguer for floppies"},
      {"wzip56.zip", "Windows front end for zip files"},
      {"undel22.zip", "Undelete files from the File Manager"},
      {"unzip52.zip", "Free unzipper, version 5.2", true},
      {"wzip60.zip", "Windows front end for zip files, 6.0", true}}},
};

// What the browser shows after the first import (everything new) or after
// the later listing's import on top of it (only its additions new).
Shown cicaAsShown(bool afterLater)
{
    // QMap keeps its keys sorted, so the order of the categories in the table does not matter. The
    // order of the files inside a category does, since each list is filled in table order.
    Shown shown;
    for (const auto &[category, files] : cicaListing) {
        QList<ShownFile> &list = shown[QString::fromLatin1(category)];
        for (const Listed &f : files) {
            if (f.later && !afterLater)
                continue;
            // The last value is the expected blue mark. After the first import it is true for each
            // listed file. After the later one it equals `later`: clock20.zip turns from blue to
            // plain, while bridge3.zip, left out before, appears in blue.
            list << ShownFile{QString::fromLatin1(f.name), QString::fromLatin1(f.description),
                              !afterLater || f.later};
        }
    }
    return shown;
}

// Flattens the map into one line per file, such as "Fonts |ttfont1.zip|Twenty TrueType fonts for
// headings|blue", so that one string comparison covers category, order, text and colour, and a
// failure prints readable text. A category without files adds no line.
QString describe(const Shown &shown)
{
    QStringList out;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        for (const ShownFile &f : it.value())
            out << QStringLiteral("%1|%2|%3|%4").arg(it.key(), f.fileName, f.description,
                                                     f.blue ? QStringLiteral("blue") : QStringLiteral("plain"));
    return out.join(QLatin1Char('\n'));
}

// Selects a category with a real mouse click, as a user would. A name that is not found exactly
// once is recorded as a test failure, but the return leaves only this helper, so the caller
// carries on with its next statement.
void clickCategory(QWidget *browser, const QString &name)
{
    auto *list = child<QListWidget>(browser, "Category_List");
    if (!list)
        return;
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    if (items.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("no category %1").arg(name)), __FILE__, __LINE__);
        return;
    }
    // Scrolling comes before the rectangle is asked for, because visualItemRect() gives viewport
    // coordinates; an item scrolled out of sight would have its centre outside the area that can
    // be clicked.
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

} // namespace

void E2eSessionTest::typicalSession()
{
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    QtFormLauncher forms(site.rt, site.config);
    auto menu = std::make_unique<MenuForm>(site.rt, site.config, forms);
    menu->show();
    menu->openMenu();
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));

    // Choose the source.
    auto *btn1 = child<QRadioButton>(menu.get(), "btn1");
    auto *btn2 = child<QRadioButton>(menu.get(), "btn2");
    QVERIFY(btn1 && btn2);
    QCOMPARE(btn1->text(), cicaDescription);
    QCOMPARE(btn2->text(), simtelDescription);
    QTest::mouseClick(btn1, Qt::LeftButton);
    QVERIFY(btn1->isChecked());

    // First import: every file is new; SOURCE.DB gets today and the time used.
    importChosen(site, *menu, cicaDescription, false);
    auto stamped = site.source(cicaName);
    QVERIFY(stamped);
    QCOMPARE(stamped->lastImportDate, site.scripted.clock.today());
    QCOMPARE(stamped->importElapsedTime, QStringLiteral("00:01:05"));
    QCOMPARE(site.rowCounts(), QStringList({"CICA/Windows: 6/27/27"}));

    // Browsing shows the new files in blue; `log` puts the current file on the list.
    browse(site, *menu, cicaDescription, [&](QWidget *browser) {
        QCOMPARE(describe(browseEveryCategory(browser)), describe(cicaAsShown(false)));
        clickCategory(browser, QStringLiteral("Desktop Utilities "));
        click(browser, "log");
    });
    const QByteArray firstLine = "/ftp/pub/win3/desktop/deskmn22.zip  Desktop menu launcher, version 2.2\r\n";
    QCOMPARE(readAll(site.transferLog()), firstLine);

    // Second import, the modal run (Shift), of the archive's later listing put
    // in the index file's place, as the README tells: the files are found
    // again, and only those it adds are blue.
    const QString index = site.config.aliases.filePath(QStringLiteral(":cica:"), QStringLiteral("cicaindx.txt"));
    const QString later = site.config.aliases.filePath(QStringLiteral(":cica:"), QStringLiteral("cicaindx-jan96.txt"));
    QVERIFY(QFile::exists(later));
    QVERIFY(QFile::remove(index) && QFile::copy(later, index));
    site.scripted.clock.setToday(QDate(2026, 12, 23));
    importChosen(site, *menu, cicaDescription, true);
    stamped = site.source(cicaName);
    QVERIFY(stamped);
    QCOMPARE(stamped->lastImportDate, QDate(2026, 12, 23));
    QCOMPARE(stamped->importElapsedTime, QStringLiteral("00:01:05"));
    QCOMPARE(site.rowCounts(), QStringList({"CICA/Windows: 6/33/6"}));
    browse(site, *menu, cicaDescription, [&](QWidget *browser) {
        QCOMPARE(describe(browseEveryCategory(browser)), describe(cicaAsShown(true)));
        clickCategory(browser, QStringLiteral("Games "));
        click(browser, "log");
    });
    // The log keeps the earlier visit's line.
    QCOMPARE(readAll(site.transferLog()),
             firstLine + "/ftp/pub/win3/games/bridge3.zip  Contract bridge for one player\r\n");

    // A second source, so that Clean has rows to leave alone.
    QTest::mouseClick(btn2, Qt::LeftButton);
    importChosen(site, *menu, simtelDescription, false);
    const QStringList bothSources = site.rowCounts();
    QCOMPARE(bothSources.size(), 2);
    QCOMPARE(bothSources.first(), QStringLiteral("CICA/Windows: 6/33/6"));
    QVERIFY2(bothSources.last().startsWith(QStringLiteral("SimTel/Win3: ")), qPrintable(bothSources.last()));

    // Clean: exactly the chosen source's rows go; SOURCE.DB is not touched.
    QTest::mouseClick(btn1, Qt::LeftButton);
    const QByteArray sourceBytes = site.sourceState();
    site.scripted.statusHistory.clear();
    site.scripted.dialogs.expectQuestion(
        cleanTitle(cicaDescription),
        cleanQuestion(cicaDescription),
        true);
    click(menu.get(), "Clean_Button");
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.rowCounts(), QStringList({bothSources.last()}));
    QCOMPARE(site.sourceState(), sourceBytes);
    QCOMPARE(site.scripted.statusHistory,
             QStringList({"Working...Please wait...", "",
                          "Clean removed 33 files and 6 categories of " + cicaDescription + "."}));
    QVERIFY(!site.scripted.waitCursor.active());
    QVERIFY(menu->isVisible());

    // Shift+Clean: both tables empty, SOURCE.DB byte for byte as it was.
    site.scripted.dialogs.expectQuestion(
        cleanAllTitle, cleanAllQuestion, true);
    site.scripted.dialogs.expectInformation(
        reminderTitle, reminder);
    click(menu.get(), "Clean_Button", Qt::ShiftModifier);
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.rowCounts(), QStringList());
    QCOMPARE(site.sourceState(), sourceBytes);
    QVERIFY(menu->isVisible());
    if (site.config.aliases.catalogueServer().isEmpty())
        for (Table t : {Table::Source, Table::Category, Table::Files})
            QCOMPARE(site.integrity(t), QStringLiteral("ok"));

    // View Transfer Log starts the viewer on the log, and the menu stays.
    const QByteArray logBytes = readAll(site.transferLog());
    click(menu.get(), "TransferLog_Button");
    QCOMPARE(site.scripted.launcher.launches().size(), 1);
    QCOMPARE(site.scripted.launcher.launches().first().program, site.config.textViewer);
    QCOMPARE(site.scripted.launcher.launches().first().arguments, QStringList({site.transferLog()}));
    QVERIFY(site.scripted.launcher.opened().isEmpty());
    QCOMPARE(readAll(site.transferLog()), logBytes);
    QVERIFY(menu->isVisible());
    // Shift deletes it, silently, and starts nothing; so does a second Shift with no log.
    click(menu.get(), "TransferLog_Button", Qt::ShiftModifier);
    QVERIFY(!QFile::exists(site.transferLog()));
    click(menu.get(), "TransferLog_Button", Qt::ShiftModifier);
    QCOMPARE(site.scripted.launcher.launches().size(), 1);
    QVERIFY(menu->isVisible());

    // Exit asks; No keeps the menu.
    site.scripted.dialogs.expectQuestion(QStringLiteral("Exit"), QStringLiteral("Do you want to quit?"), false);
    click(menu.get(), "Exit_Button");
    site.scripted.dialogs.verifyDone();
    QVERIFY(menu->isVisible());

    // Choose the second source and exit: the menu closes, its settings file
    // goes, and the choice is stored.
    QTest::mouseClick(btn2, Qt::LeftButton);
    QVERIFY(QFile::exists(site.settingsFile()));
    QSignalSpy closed(menu.get(), &MenuForm::closed);
    site.scripted.dialogs.expectQuestion(QStringLiteral("Exit"), QStringLiteral("Do you want to quit?"), true);
    click(menu.get(), "Exit_Button");
    site.scripted.dialogs.verifyDone();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!menu->isVisible());
    QVERIFY(!QFile::exists(site.settingsFile()));
    QCOMPARE(site.selectedValues(),
             QStringList({"CICA/Windows=No", "SimTel/Win3=Yes", "Garbo/Windows=No", "Taygeta/Forth=No", "Aminet=No",
                          "IF Archive=No"}));
    menu.reset();

    // The next start over the same catalogue comes back to that source.
    MenuForm next(site.rt, site.config, forms);
    next.show();
    next.openMenu();
    auto *nextBtn1 = child<QRadioButton>(&next, "btn1");
    auto *nextBtn2 = child<QRadioButton>(&next, "btn2");
    QVERIFY(nextBtn1 && nextBtn2);
    QVERIFY(nextBtn2->isChecked());
    QVERIFY(!nextBtn1->isChecked());
    QCOMPARE(nextBtn2->text(), simtelDescription);
    site.scripted.dialogs.verifyDone();
    QVERIFY(site.scripted.dialogs.mismatches().isEmpty());
}

void E2eSessionTest::formThatCannotOpenShowsTheMenuAgain_data()
{
    // `command` is the button's object name, `form` the name the menu puts in its box, and `why`
    // the text UnopenableForms hands back.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("why");
    QTest::newRow("import form") << "Data_Import_Button" << ":cica:importer"
                                 << "The import form could not be built.";
    QTest::newRow("browser") << "ViewResources_Button" << ":cica:browser"
                             << "The browser could not be built.";
}

void E2eSessionTest::formThatCannotOpenShowsTheMenuAgain()
{
    QFETCH(QString, command);
    QFETCH(QString, form);
    QFETCH(QString, why);
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    UnopenableForms forms;
    MenuForm menu(site.rt, site.config, forms);
    menu.show();
    menu.openMenu();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    VisibilityLog visibility(&menu);
    if (command == "Data_Import_Button")
        site.scripted.dialogs.expectQuestion(importQuestionTitle, importQuestion(site, menu), true);
    site.scripted.dialogs.expectStop(QStringLiteral("Error!"),
                                     QStringLiteral("Unable to open form ") + form + QStringLiteral("\n\n") + why);
    click(&menu, command.toLatin1().constData());
    site.scripted.dialogs.verifyDone();
    QCOMPARE(visibility.events, QStringList({"hide", "show"}));
    QVERIFY(menu.isVisible());
    // Still usable: the next command works.
    site.scripted.dialogs.expectQuestion(QStringLiteral("Exit"), QStringLiteral("Do you want to quit?"), true);
    click(&menu, "Exit_Button");
    site.scripted.dialogs.verifyDone();
    QVERIFY(!menu.isVisible());
}

void E2eSessionTest::settingsThatCannotBeWritten()
{
    // :priv: is a plain file, so no settings file can be written in it.
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    const QString priv = site.config.aliases.priv();
    QVERIFY(QDir(priv).removeRecursively());
    {
        QFile blocker(priv);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray sourceBytes = site.sourceState();
    ShownMenu shown(site.rt, site.config);
    MenuForm &menu = shown.menu;
    QVERIFY(shown.exposed());
    VisibilityLog visibility(&menu);

    const QString title = QStringLiteral("Write Error");
    const QString text = QStringLiteral("Unable to write INI file.  Make sure a :priv: alias exists!");
    site.scripted.dialogs.expectQuestion(importQuestionTitle, importQuestion(site, menu), true);
    site.scripted.dialogs.expectStop(title, text);
    click(&menu, "Data_Import_Button");
    site.scripted.dialogs.verifyDone();
    site.scripted.dialogs.expectStop(title, text);
    click(&menu, "ViewResources_Button");
    site.scripted.dialogs.verifyDone();
    // Neither command hid the menu or opened a form; nothing was stored.
    QVERIFY(visibility.events.isEmpty());
    QVERIFY(menu.isVisible());
    QCOMPARE(site.sourceState(), sourceBytes);
    QCOMPARE(site.rowCounts(), QStringList());

    // With the folder back the same menu imports.
    QVERIFY(QFile::remove(priv));
    QVERIFY(QDir().mkpath(priv));
    importChosen(site, menu, cicaDescription, false);
    QCOMPARE(site.rowCounts(), QStringList({"CICA/Windows: 6/27/27"}));
}

void E2eSessionTest::cleanOverBrokenTables_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("broken"); // "ctgry" or "files"
    QTest::addColumn<QString>("how");    // "missing" or "garbage"
    QTest::addColumn<QStringList>("boxes"); // title, text, title, text ...
    QTest::addColumn<QStringList>("left"); // rows per source of the other table afterwards
    // A table that is not there holds no rows: the other one is cleaned alone.
    QTest::newRow("plain, CTGRY.DB missing") << false << "ctgry" << "missing"
                                             << QStringList{"Error", categoryDeleteFailed}
                                             << QStringList({"SimTel/Win3: 12"});
    QTest::newRow("Shift, CTGRY.DB missing") << true << "ctgry" << "missing"
                                             << QStringList{"Error!", "Unable to open file :cica:ctgry.db"}
                                             << QStringList();
    // One that is there but does not open may hold rows: the other keeps its rows.
    QTest::newRow("plain, FILES.DB not a database")
        << false << "files" << "garbage" << QStringList{"Error", categoryDeleteFailed, "Error", filesDeleteFailed}
        << QStringList({"CICA/Windows: 6", "SimTel/Win3: 5"});
    QTest::newRow("Shift, FILES.DB not a database")
        << true << "files" << "garbage"
        << QStringList{"Error", categoryDeleteFailed, "Error!", "Unable to open file :cica:files.db"}
        << QStringList({"CICA/Windows: 6", "SimTel/Win3: 5"});
}

void E2eSessionTest::cleanOverBrokenTables()
{
    QFETCH(bool, shift);
    QFETCH(QString, broken);
    QFETCH(QString, how);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, left);
    if (tarnwick::testing::currentBackend() == tarnwick::testing::Backend::Server)
        QSKIP("broken table files; a server's differing tables are refused as tst_pgschema shows");
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    ShownMenu shown(site.rt, site.config);
    MenuForm &menu = shown.menu;
    QVERIFY(shown.exposed());
    importChosen(site, menu, cicaDescription, false);
    chooseSource(menu, 2);
    importChosen(site, menu, simtelDescription, false);
    chooseSource(menu, 1);

    const QString brokenPath = site.path(broken == "ctgry" ? Table::Category : Table::Files);
    const QByteArray garbage(2048, 'G');
    QVERIFY(QFile::remove(brokenPath));
    if (how == "garbage") {
        QFile f(brokenPath);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(garbage) == garbage.size());
    }
    const QByteArray sourceBytes = site.sourceState();

    if (shift)
        site.scripted.dialogs.expectQuestion(
            cleanAllTitle, cleanAllQuestion, true);
    else
        site.scripted.dialogs.expectQuestion(
            cleanTitle(cicaDescription),
            cleanQuestion(cicaDescription),
            true);
    for (qsizetype i = 0; i + 1 < boxes.size(); i += 2)
        site.scripted.dialogs.expectStop(boxes[i], boxes[i + 1]);
    if (shift)
        site.scripted.dialogs.expectInformation(
            reminderTitle, reminder);
    click(&menu, "Clean_Button", shift ? Qt::ShiftModifier : Qt::NoModifier);
    site.scripted.dialogs.verifyDone();
    QVERIFY(menu.isVisible());
    QVERIFY(!site.scripted.waitCursor.active());

    // The broken table is as it was, SOURCE.DB too; the other table was
    // cleaned only when the broken one is not there.
    if (how == "garbage")
        QCOMPARE(readAll(brokenPath), garbage);
    else
        QVERIFY(!QFile::exists(brokenPath));
    QCOMPARE(site.sourceState(), sourceBytes);
    const Table intact = broken == "ctgry" ? Table::Files : Table::Category;
    QCOMPARE(site.integrity(intact), QStringLiteral("ok"));
    {
        TableFilesCatalogue cat(site.config.aliases);
        QVERIFY(cat.open(intact));
        Statement rows = cat.database().prepare(intact == Table::Files
                                                    ? "SELECT \"Source Name\", count(*) FROM files.FILES GROUP BY 1"
                                                    : "SELECT \"Source Name\", count(*) FROM ctgry.CTGRY GROUP BY 1");
        QStringList counts;
        while (rows.step() == SQLITE_ROW)
            counts << QStringLiteral("%1: %2").arg(rows.text(0)).arg(rows.integer(1));
        QCOMPARE(counts, left);
    }

    // The menu works on: Exit asks and closes.
    site.scripted.dialogs.expectQuestion(QStringLiteral("Exit"), QStringLiteral("Do you want to quit?"), true);
    click(&menu, "Exit_Button");
    site.scripted.dialogs.verifyDone();
    QVERIFY(!menu.isVisible());
}

// The tests create widgets, which need a QApplication rather than a QCoreApplication.
TARNWICK_TEST_ON_EACH_BACKEND(E2eSessionTest, QApplication)
#include "tst_e2e_session.moc"
