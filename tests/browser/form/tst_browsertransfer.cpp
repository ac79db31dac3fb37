// The browser's download list and FTP: the lines it writes, the command
// line it starts WS_FTP with, and names and files that are not plain.
#include "BrowserFormFixture.h"
#include "browser/FileListModel.h"
#include "catalogue/TransferLog.h"
#include "tests/catalogue/OddFiles.h"
#include "tests/support/SqliteTool.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>


using namespace tarnwick;
using namespace tarnwick::testing;

// Simulated clicks and key presses drive a browser form, and the outcome is read back as the bytes
// of the download list, the recorded starts of the FTP program, the clipboard or the boxes shown.
// The tests share the fixture behind fx_, which holds the catalogue, the config and the scripted
// dialogs, launcher and sound. Catalogue rows added through the fixture go in before the form
// opens, and an expected box is announced before the step that raises it. QtTest pairs a function
// ending in _data with the test of the same name and runs that test once per row, fetching the
// columns by name.
class BrowserTransferTest : public BrowserFormTestCase {
    Q_OBJECT

private slots:
    void downloadListLinesAppendAcrossOpenings();
    void nothingToFetch_data();
    void nothingToFetch();
    void ftpCommandLine_data();
    void ftpCommandLine();
    void ftpOfARootedAddress_data();
    void ftpOfARootedAddress();
    void ftpFailedBox();
    void controlCharactersStayInsideTheirLogLine_data();
    void controlCharactersStayInsideTheirLogLine();
    void downloadListThatIsNoFile_data();
    void downloadListThatIsNoFile();
    void oddNamesTravelUnchanged();
    void theFileAddedIsOneTheTableHas_data();
    void theFileAddedIsOneTheTableHas();
    void rowMenuActsOnTheRowUnderThePointer_data();
    void rowMenuActsOnTheRowUnderThePointer();
};

// Two forms are opened one after the other on the same fixture, so the second meets a download
// list that already has two lines. The second comparison repeats those two lines ahead of the new
// ones: a form that truncated the list on opening, or wrote from its start, would fail there.
void BrowserTransferTest::downloadListLinesAppendAcrossOpenings()
{
    fx_->addStandardCatalogue();
    {
        auto form = fx_->openForm();
        QVERIFY(form->openBrowser());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        clickCategory(*form, "Utilities");
        // No file has been chosen yet, so this line comes from the file the category opens on, its
        // last one, e.zip.
        QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
        auto *files = child<QTableView>(*form, "FILES");
        // Row 1 is b.zip. The column is 2 here and 0 in the second form, and the line comes out in
        // the same shape: the row alone decides what is added.
        files->setCurrentIndex(files->model()->index(1, 2));
        QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
        QCOMPARE(fx_->transferLog(), QByteArray("/ftp/pub/win3/util/e.zip  Editor E\r\n"
                                                "/ftp/pub/win3/util/b.zip  Better B\r\n"));
        // OK closes the form, and the end of the block destroys it, so nothing of the first form
        // is left when the second one is made.
        QTest::mouseClick(child<QToolButton>(*form, "OK"), Qt::LeftButton);
    }
    auto form = fx_->openForm();
    QVERIFY(form->openBrowser());
    // Games: its last file, and one whose description is blank.
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    auto *files = child<QTableView>(*form, "FILES");
    // Row 0 is cards.zip with its blank description. Its line still carries the two blanks that
    // separate name and description, directly before the CR LF.
    files->setCurrentIndex(files->model()->index(0, 0));
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), QByteArray("/ftp/pub/win3/util/e.zip  Editor E\r\n"
                                            "/ftp/pub/win3/util/b.zip  Better B\r\n"
                                            "/ftp/pub/win3/games/chess4.zip  Chess with a 3D board\r\n"
                                            "/ftp/pub/win3/games/cards.zip  \r\n"));
    // Each line's source beside the log, for Download All.
    QString why;
    const auto logged = readTransferLog(fx_->config.aliases.transferLogFile(), &why);
    // The result is dereferenced below, so a failed read has to end the test here; the reason is
    // handed back through why.
    QVERIFY2(logged, qPrintable(why));
    QStringList sources;
    for (const LoggedFile &f : *logged)
        sources << f.pathName + u'/' + f.fileName + u' ' + f.source.sourceName + u' ' + f.source.internetAddress;
    // The text lines hold no source name or address, yet all four files come back with both, in
    // the order in which they were added and across the two openings.
    QCOMPARE(sources, QStringList({"/ftp/pub/win3/util/e.zip CICA/Windows ftp.cica.indiana.edu",
                                   "/ftp/pub/win3/util/b.zip CICA/Windows ftp.cica.indiana.edu",
                                   "/ftp/pub/win3/games/chess4.zip CICA/Windows ftp.cica.indiana.edu",
                                   "/ftp/pub/win3/games/cards.zip CICA/Windows ftp.cica.indiana.edu"}));
}

// Both rows leave the file name and the description empty. With a category the line is its path,
// "/", no name, two blanks and no description: "/ftp/pub/win3/winword/  ". Without any category
// the path is empty as well, which leaves "/  ".
void BrowserTransferTest::nothingToFetch_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("category"); // clicked; empty: the source has none
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("category without files") << "CICA/Windows" << cicaDescription
                                            << "MicroSoft Word for Windows (WfW) Files"
                                            << QByteArray("/ftp/pub/win3/winword/  \r\n");
    QTest::newRow("source without categories") << "Garbo/Windows" << garboDescription << "" << QByteArray("/  \r\n");
}

void BrowserTransferTest::nothingToFetch()
{
    QFETCH(QString, source);
    QFETCH(QString, description);
    QFETCH(QString, category);
    QFETCH(QByteArray, line);
    fx_->addStandardCatalogue();
    auto form = fx_->openForm(description, source);
    // A source without categories raises its box while openBrowser runs, so the expectation must
    // stand before that call. openBrowser still returns true, and the buttons can be clicked
    // afterwards.
    if (category.isEmpty())
        fx_->scripted.dialogs.expectStop("Error", noItems);
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (!category.isEmpty())
        clickCategory(*form, category);
    // WS_FTP is not started, and the download list still gets its line: the
    // path, "/" and two blanks.
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QVERIFY(fx_->scripted.launcher.launches().isEmpty());
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), line);
}

// A row with an empty refusal expects one start of the program, any other row expects a box with
// exactly that text and no start. The refusal names the offending field first and then the whole
// target, with control characters written out as \x and two hex digits.
void BrowserTransferTest::ftpCommandLine_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: WS_FTP is started
    // host:path/name reaches the program as its one argument, however odd.
    QTest::newRow("plain") << "ftp.cica.indiana.edu" << "/ftp/pub/win3/util" << "e.zip" << "";
    QTest::newRow("spaces") << "my host" << "/a path/with spaces" << "file name.zip" << "";
    QTest::newRow("quotes") << "h\"o'st" << "/p\"a'th" << "\"quoted\".zip" << "";
    // The expected argument is the plain concatenation "host;rm -rf ~:/$(reboot)/`id`|&>/a*?.zip
    // && b", with no quoting or escaping added. It stays one list element, so its blanks do not
    // split it.
    QTest::newRow("shell characters") << "host;rm -rf ~" << "/$(reboot)/`id`|&>" << "a*?.zip && b" << "";
    QTest::newRow("non-ASCII") << "hôte.example" << "/pub/Ärger" << "naïve.zip" << "";
    // A control character, which no command line carries: refused, and named.
    QTest::newRow("NUL in the path")
        << "host" << QString("/ftp/pub/win3/nu") + QChar(0) + "ll" << "a.zip"
        << "The Path Name holds a control character, which a command line cannot carry, so WS_FTP was "
           "not started for\nhost:/ftp/pub/win3/nu\\x00ll/a.zip";
    // The message shows the two characters as \x0D\x0A, so the box text keeps the target on one
    // line although the name holds a line break.
    QTest::newRow("CR LF in the name")
        << "host" << "/pub" << QString("a.zip\r\nDELE b.zip")
        << "The File Name holds a control character, which a command line cannot carry, so WS_FTP was "
           "not started for\nhost:/pub/a.zip\\x0D\\x0ADELE b.zip";
    QTest::newRow("tab in the address")
        << QString("ho\tst") << "/pub" << "a.zip"
        << "The InterNet Address holds a control character, which a command line cannot carry, so "
           "WS_FTP was not started for\nho\\x09st:/pub/a.zip";
    // The argument begins with the address: a leading "-" would be read as an
    // option. A "-" further on, or at the start of the path or name, is no option.
    QTest::newRow("address that reads as an option")
        << "-oProxyCommand=id" << "/pub" << "a.zip"
        << "The InterNet Address begins with \"-\", which the FTP program would read as an option, so "
           "WS_FTP was not started for\n-oProxyCommand=id:/pub/a.zip";
    // The whole address is the dash, so the argument would be "-:/pub/a.zip", which still begins
    // with "-". The refusal looks at the first character and not at what follows it.
    QTest::newRow("address that is a dash") << "-" << "/pub" << "a.zip"
                                            << "The InterNet Address begins with \"-\", which the FTP program "
                                               "would read as an option, so WS_FTP was not started for\n-:/pub/a.zip";
    // The argument is "ftp-host:-rf/--help": its dashes all stand behind the first letter of the
    // address.
    QTest::newRow("dashes after the start") << "ftp-host" << "-rf" << "--help" << "";
    // With a blank address the argument is ":-o/x/-n". The colon comes first, so the path's dash
    // is not at the start and the program is started.
    QTest::newRow("blank address, dashed path") << "" << "-o/x" << "-n" << "";
}

// The file is the only one of its catalogue, so the click needs no choice of row. A refusal's box
// is announced before the click; without a refusal the expected argument is rebuilt from the three
// columns, for the first row "ftp.cica.indiana.edu:/ftp/pub/win3/util/e.zip".
void BrowserTransferTest::ftpCommandLine()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    auto form = fx_->oneFile(address, path, name);
    QVERIFY(form);
    if (!refusal.isEmpty())
        fx_->scripted.dialogs.expectStop("FTP Refused", refusal);
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    const auto &launches = fx_->scripted.launcher.launches();
    // QCOMPARE leaves the test on a mismatch, so launches[0] below is not read from an empty list.
    QCOMPARE(launches.size(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty()) {
        QCOMPARE(launches[0].program, QStringLiteral("ws_ftp"));
        QCOMPARE(launches[0].arguments, QStringList{address + ":" + path + "/" + name});
    }
}

void BrowserTransferTest::ftpOfARootedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("target");
    // A listing's root after the host is in its files' paths already.
    QTest::newRow("root") << "ftp.taygeta.com/pub/Forth" << "ftp.taygeta.com:/pub/Forth/Apps/a.zip";
    QTest::newRow("root with a trailing slash") << "ftp.taygeta.com/pub/" << "ftp.taygeta.com:/pub/Forth/Apps/a.zip";
    QTest::newRow("scheme and root") << "ftp://ftp.example.org/pub" << "ftp://ftp.example.org:/pub/Forth/Apps/a.zip";
    QTest::newRow("scheme alone") << "ftp://ftp.example.org" << "ftp://ftp.example.org:/pub/Forth/Apps/a.zip";
}

// Path and file name are the same for every row, so the address column alone makes the difference.
// For "ftp.taygeta.com/pub/Forth" the target must not become
// "ftp.taygeta.com/pub/Forth:/pub/Forth/Apps/a.zip", with the root in it twice.
void BrowserTransferTest::ftpOfARootedAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, target);
    auto form = fx_->oneFile(address, "/pub/Forth/Apps", "a.zip");
    QVERIFY(form);
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    const auto &launches = fx_->scripted.launcher.launches();
    QCOMPARE(launches.size(), 1);
    QCOMPARE(launches[0].arguments, QStringList{target});
}

// The program name comes from the config, here "my_ftp", while the text of the box speaks of
// WS_FTP whatever the config says.
void BrowserTransferTest::ftpFailedBox()
{
    fx_->addStandardCatalogue();
    fx_->config.ftpProgram = QStringLiteral("my_ftp");
    auto form = fx_->openForm();
    QVERIFY(form->openBrowser());
    // A launcher set to fail still records the attempt, which is why one launch with its full
    // argument is expected below beside the box.
    fx_->scripted.launcher.setResult(false);
    fx_->scripted.dialogs.expectInformation(
        "FTP Failed",
        "Unable to execute FTP command.  Do you have the WS_FTP program installed?  Is it in your DOS search Path?");
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QCOMPARE(fx_->scripted.launcher.launches().size(), 1);
    QCOMPARE(fx_->scripted.launcher.launches()[0].program, QStringLiteral("my_ftp"));
    QCOMPARE(fx_->scripted.launcher.launches()[0].arguments,
             QStringList{"ftp.cica.indiana.edu:/ftp/pub/win3/games/chess4.zip"});
}

void BrowserTransferTest::controlCharactersStayInsideTheirLogLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("LF in the name") << "/pub" << QString("a\nb.zip") << "Tool"
                                    << QByteArray("/pub/a\\x0Ab.zip  Tool\r\n");
    QTest::newRow("CR LF in the description") << "/pub" << "c.zip" << QString("one\r\ntwo")
                                              << QByteArray("/pub/c.zip  one\\x0D\\x0Atwo\r\n");
    QTest::newRow("NUL in the path") << QString("/pub/nu") + QChar(0) + "ll" << "d.zip" << "x"
                                     << QByteArray("/pub/nu\\x00ll/d.zip  x\r\n");
    QTest::newRow("line separator, DEL, C1") << "/pub" << QString("e\u2028f\x7F\u0085.zip") << "y"
                                             << QByteArray("/pub/e\\u2028f\\x7F\\x85.zip  y\r\n");
    // A backslash is not doubled. The four stored characters \x0A therefore read in the log just
    // like an escaped line feed, and the text cannot be turned back into the stored one with
    // certainty.
    QTest::newRow("tab kept, backslash as stored") << "/pub" << "g.zip" << QString("a\tb \\x0A")
                                                   << QByteArray("/pub/g.zip  a\tb \\x0A\r\n");
}

// Two clicks on the one file must give the same line twice. A raw CR or LF from a name or
// description would show up as an extra break in these bytes, which the list's one-line-per-file
// shape does not allow.
void BrowserTransferTest::controlCharactersStayInsideTheirLogLine()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QByteArray, line);
    auto form = fx_->oneFile("host", path, name, description);
    QVERIFY(form);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 1);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), line + line);
}

void BrowserTransferTest::downloadListThatIsNoFile_data()
{
    // These rows supply the kind column that the test fetches; the same kinds are shared with the
    // catalogue tests through OddFiles.h.
    oddfiles::addRows();
}

void BrowserTransferTest::downloadListThatIsNoFile()
{
    QFETCH(oddfiles::Kind, kind);
    fx_->addStandardCatalogue();
    const QString log = fx_->config.aliases.transferLogFile();
    // The odd object must be in the list's place before the form opens, because opening the
    // browser already tries the list and raises the first box.
    QVERIFY(oddfiles::make(kind, log));
    auto form = fx_->openForm();
    // Told at once, and the browser goes on; never waited on.
    const QString what = oddfiles::notRegular(kind, log);
    fx_->scripted.dialogs.expectStop("Error", "Unable to open the download list.\n" + what);
    QVERIFY(form->openBrowser());
    // Four categories in the list show that opening went on past the box and filled the form.
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 4);
    fx_->scripted.dialogs.expectStop("Error", "Unable to write to the download list " + log + ".\n" + what);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    // Checked last, after both the opening and the attempt to write, so neither may have replaced
    // or altered what stands at that path.
    QVERIFY(oddfiles::unchanged(kind, log));
}

// One set of awkward strings is followed through every way out of the form: the path field, the
// download list, the FTP argument, the report request and the search. Each check compares with the
// string as it was stored.
void BrowserTransferTest::oddNamesTravelUnchanged()
{
    const QString source = QStringLiteral("Odd's \"Src\"");
    // Read as a pattern, this name would also take in its neighbour below: % covers the X of 50X,
    // each _ an A of AxA, and *.* covers ab.cd. The name has to be compared as plain text for the
    // right category to open.
    const QString category = QStringLiteral("50% \"off\" _x_ *.* ..\\.. Ärger");
    const QString path = QStringLiteral("/pub/it's 100%/_*_/../Ärger");
    const QString name = QStringLiteral("a \"b\" 'c' %_*.zip");
    const QString description = QStringLiteral("Naïve tool; rm -rf / & echo $HOME");
    fx_->addSource(source, QStringLiteral("Odd Source ÄÖÜ"), QStringLiteral("odd.example"));
    // A neighbour that a pattern match would confuse with it.
    fx_->addCategory(source, QStringLiteral("50X \"off\" AxA ab.cd ..\\.. Ärger"), "/other", "",
                     {{"1995-01-01", "other.zip", "", true}});
    fx_->addCategory(source, category, path, QStringLiteral("12/31/95 23:59"),
                     {{"1995-01-01", name, description, true}});
    auto form = fx_->openForm(QStringLiteral("Odd Source ÄÖÜ"), source);
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    RecordedReports reports;
    form->setReportRunner(reports.runner());
    clickCategory(*form, category);
    // Both categories hold one file, so the row count on the next line cannot tell them apart. The
    // path can: the neighbour's is "/other".
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), path);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 1);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    // The line is expected in UTF-8. The quotes, blanks and accented letters pass unescaped, since
    // none of them is a control character.
    QCOMPARE(fx_->transferLog(), (path + "/" + name + "  " + description).toUtf8() + "\r\n");
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QCOMPARE(fx_->scripted.launcher.launches().size(), 1);
    QCOMPARE(fx_->scripted.launcher.launches()[0].arguments, QStringList{"odd.example:" + path + "/" + name});
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(reports.requests[0].sourceName, source);
    QCOMPARE(reports.requests[0].categoryName, category);

    ScriptedPrompts prompts;
    prompts.column = FileColumn::FileName;
    // The value is only the beginning of the file name and has its letters in the other case, so
    // the search has to ignore case, accept a prefix and take % and _ literally.
    prompts.value = QStringLiteral("A \"B\" 'C' %_");
    form->setSearchPrompts(&prompts);
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(currentRow(*form), 0);
    // Row 0 was the current row already, so the row number alone would not show a match; that no
    // sound was played is the other half of the check.
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

void BrowserTransferTest::theFileAddedIsOneTheTableHas_data()
{
    // The sqlite3 program writes Utilities' files while the browser shows
    // them, one of them current.
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("click"); // the category clicked again before the file is added
    QTest::addColumn<QByteArray>("line");
    const QString deleteLast = QStringLiteral("DELETE FROM FILES WHERE \"File Name\" = 'e.zip'");
    const QString addLast = QStringLiteral("INSERT INTO FILES VALUES ('CICA/Windows', '%1', '1995-06-01',"
                                           " 'f.zip', 0, 'Fresh F')")
                                .arg(utilPath);
    const QString addFirst = QStringLiteral("INSERT INTO FILES VALUES ('CICA/Windows', '%1', '1994-06-01',"
                                            " '0.zip', 0, 'Zero')")
                                 .arg(utilPath);
    // Utilities has rows 0 to 4, a.zip to e.zip. Once e.zip is deleted the last row is d.zip,
    // where the second click on the category lands.
    QTest::newRow("last file deleted, a click") << 4 << deleteLast << true << QByteArray("/ftp/pub/win3/util/d.zip  Disk D\r\n");
    QTest::newRow("last file deleted, no click") << 4 << deleteLast << false << QByteArray("/ftp/pub/win3/util/d.zip  Disk D\r\n");
    QTest::newRow("a file added at the end, a click") << 4 << addLast << true << QByteArray("/ftp/pub/win3/util/f.zip  Fresh F\r\n");
    // b.zip is row 1 when it is made current, and the new 0.zip sorts ahead of it. The line must
    // still be b.zip's: the current file is kept by what it is, not by its row number, which would
    // now give a.zip.
    QTest::newRow("a file added before, no click") << 1 << addFirst << false << QByteArray("/ftp/pub/win3/util/b.zip  Better B\r\n");
    QTest::newRow("a file added at the end, no click") << 4 << addLast << false << QByteArray("/ftp/pub/win3/util/e.zip  Editor E\r\n");
}

void BrowserTransferTest::theFileAddedIsOneTheTableHas()
{
    QFETCH(int, current);
    QFETCH(QString, sql);
    QFETCH(bool, click);
    QFETCH(QByteArray, line);
    if (testing::sqliteTool().isEmpty())
        QSKIP("the sqlite3 program is not installed (scripts/setup installs it)");
    auto form = fx_->shown();
    QVERIFY(form);
    clickCategory(*form, "Utilities");
    // The category opens on row 4 of five, which also makes certain that each row's current value
    // is a valid index.
    QCOMPARE(currentRow(*form), 4);
    auto *files = child<QTableView>(*form, "FILES");
    files->setCurrentIndex(files->model()->index(current, 0));
    // Another process changes FILES.DB while the form has it open. An empty string returned by the
    // tool means success, otherwise the string is the reason printed on failure.
    const QString failure =
        testing::runSqliteTool(QDir(fx_->config.aliases.cica()).filePath(QStringLiteral("FILES.DB")), sql);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (click)
        clickCategory(*form, "Utilities");
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), line);
}

// The class with Q_OBJECT lives in a .cpp file, so its .moc has to be included after the class
// definition. Members defined further down are still part of the class, since it declares them.
QTEST_MAIN(BrowserTransferTest)
#include "tst_browsertransfer.moc"

void BrowserTransferTest::rowMenuActsOnTheRowUnderThePointer_data()
{
    QTest::addColumn<QString>("entry"); // "Ctrl+C": the keys, not the menu
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("ftp");
    // An empty value means that the clipboard must be left alone: the test puts "before" there
    // first and expects to find it again.
    QTest::addColumn<QString>("clipboard");
    const QString host = QStringLiteral("ftp.cica.indiana.edu:/ftp/pub/win3/util/");
    QTest::newRow("download list, not the current row")
        << "Add to &download list" << 1 << QByteArray("/ftp/pub/win3/util/b.zip  Better B\r\n") << QStringList()
        << "";
    QTest::newRow("FTP, first row") << "&FTP" << 0 << QByteArray() << QStringList{host + "a.zip"} << "";
    // A copied row is its name, date and description with tabs between them. The date is expected
    // as dateKeyText gives it, not as the stored key 1995-04-01.
    QTest::newRow("copy") << "&Copy" << 3 << QByteArray() << QStringList()
                          << "d.zip\t" + dateKeyText("1995-04-01") + "\tDisk D";
    QTest::newRow("Ctrl+C copies the current row") << "Ctrl+C" << 2 << QByteArray() << QStringList()
                                                   << "c.zip\t" + dateKeyText("1995-03-01") + "\tCopy C";
}

void BrowserTransferTest::rowMenuActsOnTheRowUnderThePointer()
{
    QFETCH(QString, entry);
    QFETCH(int, row);
    QFETCH(QByteArray, log);
    QFETCH(QStringList, ftp);
    QFETCH(QString, clipboard);
    auto form = fx_->shown();
    QVERIFY(form);
    clickCategory(*form, "Utilities");
    QApplication::clipboard()->setText(QStringLiteral("before"));
    auto *files = child<QTableView>(*form, "FILES");
    // Starting on row 4 gives the menu rows their meaning, as they point at rows 1, 0 and 3: an
    // entry acting on the old current row would log, fetch or copy e.zip.
    QCOMPARE(files->currentIndex().row(), 4);
    const QPoint where = files->visualRect(files->model()->index(row, FileListModel::DescriptionColumn)).center();
    if (entry == QLatin1String("Ctrl+C")) {
        // The key has no pointer position to go by, so here the row is made current directly and
        // the list gets the focus before the key is sent.
        files->setCurrentIndex(files->model()->index(row, 0));
        files->setFocus();
        QTest::keyClick(files, Qt::Key_C, Qt::ControlModifier);
    } else {
        // The event goes to the viewport, the widget that shows the cells, with the position in
        // its coordinates. sendEvent returns once the event is handled, so the menu must open
        // without blocking or the lines below would not run.
        QContextMenuEvent click(QContextMenuEvent::Mouse, where, files->viewport()->mapToGlobal(where));
        QApplication::sendEvent(files->viewport(), &click);
        auto *menu = form->findChild<QMenu *>(QStringLiteral("fileRowMenu"));
        QVERIFY(menu);
        // The right click itself moves the current row, before an entry is chosen; the entries
        // then work on the current file.
        QCOMPARE(files->currentIndex().row(), row);
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == entry)
                chosen = action;
        QVERIFY2(chosen, qPrintable(entry));
        chosen->trigger();
        // Triggering an action from code does not close the menu, so it is closed by hand.
        menu->close();
    }
    QCOMPARE(fx_->transferLog(), log);
    // The arguments of all launches go into one list, so rows that expect no FTP compare with an
    // empty list and a second start would show as an extra entry.
    QStringList started;
    for (const auto &launch : fx_->scripted.launcher.launches())
        started << launch.arguments;
    QCOMPARE(started, ftp);
    QCOMPARE(QApplication::clipboard()->text(), clipboard.isEmpty() ? QStringLiteral("before") : clipboard);
    // Whole rows show selected.
    QVERIFY(files->selectionModel()->isRowSelected(row, {}));
}
