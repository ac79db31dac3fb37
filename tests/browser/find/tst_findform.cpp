/*
 * Drives the Find window against a small catalogue, mostly by key presses, and checks the status
 * line, the result table and what gets opened, logged or launched. Before each test a fixture is
 * filled and indexed and a scripted runtime is made; the forms take their Runtime and
 * Configuration from these two, and the cleanup checks the dialogs and drops both. A search is
 * answered after it is asked, so a test waits for the answer before it reads the results. The last
 * tests reach Find from the browser and from the menu.
 */
#include "tests/catalogue/FindFixture.h"
#include "tests/catalogue/OddFiles.h"
#include "tests/browser/find/FindWaiting.h"

#include "browser/BrowserForm.h"
#include "catalogue/FindIndexer.h"
#include "browser/FileListModel.h"
#include "browser/FindCommands.h"
#include "browser/FindForm.h"
#include "browser/FindResultModel.h"
#include "browser/SearchPrompts.h"
#include "menu/FormLauncher.h"
#include "menu/MenuForm.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace findtest;

namespace {

// The last field marks a new file. The tests count on these words: "zip" is in all four names,
// "screen" finds screen.zip and ssaver22.zip, "vbrun300" and "toasters" find one file each. The
// four dates differ, so newest first is a definite order.
const std::vector<Row> rows = {
    {cica, "/ftp/pub/win3/util", "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", true},
    {cica, "/ftp/pub/win3/util", "1995-05-01", "screen.zip", "Screen saver with flying toasters", false},
    {cica, "/ftp/pub/win3/util", "1995-04-01", "zz.zip", "Another file", false},
    {simtel, "/pub/win3/desktop", "1995-08-01", "ssaver22.zip", "Screen savers collection", true},
};

// Looks at any depth below parent, by type and object name. Gives null when there is no such child
// and puts the name in the test log.
template <class T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Records the menu's F3.
class FindLauncher final : public FormLauncher {
public:
    bool openImport() override { return true; }
    bool openBrowser(const QString &) override { return true; }
    bool openFind() override
    {
        ++finds;
        return true;
    }
    // A count and not a flag, so that a key acted on twice shows as 2.
    int finds = 0;
};

} // namespace

class FindFormTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and around each data row, so every
    // row starts with a new catalogue and an empty list of launches.
    void init();
    void cleanup();

    void searchAndOpenFromTheKeyboard();
    void filtersFromTheKeyboard();
    void statusTexts_data();
    void statusTexts();
    void oddIndexFileIsNamedAndFindStaysUsable_data();
    void oddIndexFileIsNamedAndFindStaysUsable();
    void downloadListAndFtpOnAResult();
    void resultButtonsCanBeFound_data();
    void resultButtonsCanBeFound();
    void theBrowserOpensItAndShowsTheFile();
    void theSearchPopUpsLastEntryOpensIt();
    void theMenusF3OpensIt();

private:
    Configuration config() const;
    std::unique_ptr<FindFixture> fx_;
    std::unique_ptr<ScriptedRuntime> scripted_;
};

// Needs the fixture from init. The configuration file is placed in the fixture's directory, and
// "ws_ftp" is the program name that the FTP test expects to see launched.
Configuration FindFormTest::config() const
{
    Configuration c;
    c.aliases = fx_->aliases;
    c.ftpProgram = QStringLiteral("ws_ftp");
    c.configFile = fx_->dir.filePath(QStringLiteral("tarnwick.ini"));
    return c;
}

void FindFormTest::init()
{
    fx_ = std::make_unique<FindFixture>();
    scripted_ = std::make_unique<ScriptedRuntime>();
    // The files go in before the index catches up, so that a form opened by a test can find them
    // at once.
    QVERIFY(fx_->add(rows));
    QVERIFY(fx_->catchUp());
}

void FindFormTest::cleanup()
{
    // The window is closed before QFAIL, which returns from here at once; left open, it would
    // block input to the windows of the next test. The next init then replaces both fixtures.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        QFAIL("a modal window was left open");
    }
    // Checked after every test, so a dialog that went astray fails even a test that looks only at
    // the window. The entries are printed one to a line.
    QVERIFY2(scripted_->dialogs.mismatches().isEmpty(), qPrintable(scripted_->dialogs.mismatches().join('\n')));
    QVERIFY2(scripted_->dialogs.unmet().isEmpty(), qPrintable(scripted_->dialogs.unmet().join('\n')));
    scripted_.reset();
    fx_.reset();
}

// Goes from typing a word to opening a result, first by Enter and then by double click. Newest
// first puts ssaver22.zip of 1995-08-01 in row 0 and screen.zip of 1995-05-01 in row 1.
void FindFormTest::searchAndOpenFromTheKeyboard()
{
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    // Watches the model's signals and indexes from here on, so it must be in place before the
    // first search fills the table.
    QAbstractItemModelTester tester(&form.results());
    QList<FindRow> opened;
    // Takes the place of the browser: a result opened is only noted down.
    form.setOpener([&](const FindRow &row) { opened << row; });
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The keys below go to whichever widget has the focus, so the text field must have it without
    // a click.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(form, "findText"));

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("screen"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(answered(form));
    QCOMPARE(child<QLabel>(form, "findStatus")->text(), QStringLiteral("2 files found."));
    auto *table = child<QTableView>(form, "findResults");
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(table->model()->index(0, FindResultModel::NameColumn).data().toString(), QStringLiteral("ssaver22.zip"));
    QCOMPARE(table->model()->index(0, FindResultModel::SourceColumn).data().toString(), simtel);
    QCOMPARE(table->model()->index(0, FindResultModel::CategoryColumn).data().toString(), QStringLiteral("desktop"));
    QCOMPARE(table->model()->index(0, FindResultModel::PathColumn).data().toString(), QStringLiteral("/pub/win3/desktop"));
    // New files in blue, as in the browser.
    QCOMPARE(table->model()->index(0, FindResultModel::DescriptionColumn).data(Qt::ForegroundRole).value<QColor>(),
             QColor(0, 0, 255));
    // screen.zip is not new: the model gives no colour, and the view uses its own.
    QVERIFY(!table->model()->index(1, FindResultModel::DescriptionColumn).data(Qt::ForegroundRole).isValid());

    // The first Down moves from the text field into the table, on row 0; the second reaches row 1,
    // which is why Enter opens screen.zip.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].fileName, QStringLiteral("screen.zip"));
    QCOMPARE(opened[0].sourceName, cica);

    // visualRect counts from the viewport, so the mouse events go there and not to the table.
    const QRect cell = table->visualRect(table->model()->index(0, FindResultModel::NameColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // One more and not two: the single click before the double click opens nothing.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[1].fileName, QStringLiteral("ssaver22.zip"));
    // Opening a result leaves the Find window up for the next one.
    QVERIFY(form.isVisible());
}

void FindFormTest::filtersFromTheKeyboard()
{
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *status = child<QLabel>(form, "findStatus");
    auto *table = child<QTableView>(form, "findResults");
    // Every file name holds this word, so what drops out below is dropped by a filter.
    QTest::keyClicks(child<QLineEdit>(form, "findText"), QStringLiteral("zip"));
    QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier); // Only new files
    // A mnemonic presses the box and lets go a moment later, so the tick is waited for.
    QTRY_VERIFY(child<QCheckBox>(form, "onlyNew")->isChecked());
    // Alt+F brings the focus back to the text field, where Enter starts the search.
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(answered(form));
    // The two new ones, vbrun300.zip and ssaver22.zip, out of four.
    QCOMPARE(status->text(), QStringLiteral("2 files found."));

    QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier); // Source
    QCOMPARE(QApplication::focusWidget(), child<QComboBox>(form, "findSource"));
    // The first entry takes files from both sources; one step down is the first single source.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(child<QComboBox>(form, "findSource")->currentText(), QStringLiteral("CICA Windows Internet Site"));
    // The same key takes the tick off again. With it on, screen.zip could not show up below.
    QTest::keyClick(&form, Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(!child<QCheckBox>(form, "onlyNew")->isChecked());
    QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier); // From
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1995-05-01"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(answered(form));
    // The day typed counts as inside: of the three CICA files, screen.zip of 1995-05-01 stays and
    // zz.zip of 1995-04-01 goes. The count is the same as in the search before, so the names are
    // checked as well.
    QCOMPARE(status->text(), QStringLiteral("2 files found."));
    QCOMPARE(table->model()->index(0, FindResultModel::NameColumn).data().toString(), QStringLiteral("vbrun300.zip"));
    QCOMPARE(table->model()->index(1, FindResultModel::NameColumn).data().toString(), QStringLiteral("screen.zip"));

    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier); // Order
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
    // Selects the old text so that the new words replace it instead of being added to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zip screen"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(answered(form));
    // A file must hold both words. ssaver22.zip does too, but the source chosen above still shuts
    // it out, which leaves screen.zip.
    QCOMPARE(status->text(), QStringLiteral("1 file found."));
    QCOMPARE(table->model()->index(0, FindResultModel::NameColumn).data().toString(), QStringLiteral("screen.zip"));
}

void FindFormTest::statusTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("status");
    // Made up of search signs only, so no word is left to look for.
    QTest::newRow("no words") << "\"*(:" << "" << FindCommands::emptyQueryText();
    // "toast" is only the beginning of "toasters"; a word typed without * has to match a whole
    // word of the description, and no name contains it.
    QTest::newRow("nothing found") << "toast" << "" << "No file found.";
    // The date is refused by name and with the text typed, instead of being passed over and the
    // word searched alone.
    QTest::newRow("no date") << "screen" << "soon"
                             << "From: 'soon' is no date. Type a date as the file list shows it, or as yyyy-MM-dd.";
    // Forty times the same word: 32 are used and 8 dropped. As they are all alike, the result is
    // that of a single "screen", with the remark added.
    QTest::newRow("too many words") << QStringLiteral("screen ").repeated(40) << ""
                                    << "2 files found. Only the first 32 words are used.";
}

void FindFormTest::statusTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, status);
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    // The fields are set and the search called directly, so the window need not be shown or have
    // the focus.
    child<QLineEdit>(form, "findText")->setText(text);
    child<QLineEdit>(form, "fromDate")->setText(from);
    form.runSearch();
    QVERIFY(answered(form));
    QCOMPARE(child<QLabel>(form, "findStatus")->text(), status);
}

void FindFormTest::oddIndexFileIsNamedAndFindStaysUsable_data()
{
    QTest::addColumn<QString>("name"); // in :cica:
    QTest::addColumn<oddfiles::Kind>("kind");
    const QString kinds[] = {"FIFO", "socket", "folder"};
    // Runs parallel to kinds: the same index gives the label and the value.
    const oddfiles::Kind made[] = {oddfiles::Kind::Fifo, oddfiles::Kind::Socket, oddfiles::Kind::Folder};
    // Five names with three kinds each make fifteen rows, such as "FIFO as tarnwick-find.db".
    for (const char *name : {"tarnwick-find.db", "tarnwick-find.db-wal", "tarnwick-find.db-shm",
                             "tarnwick-find.db-journal", "tarnwick-find.lock"})
        for (int k = 0; k < 3; ++k)
            QTest::newRow(qPrintable(kinds[k] + " as " + name)) << QString(name) << made[k];
}

// Puts something that is no regular file in the place of one of the index's files, and expects the
// indexer to name it, the search to fail only where it needs that file, and the same window to
// work again afterwards.
void FindFormTest::oddIndexFileIsNamedAndFindStaysUsable()
{
    QFETCH(QString, name);
    QFETCH(oddfiles::Kind, kind);
    const QString path = fx_->aliases.cica() + "/" + name;
    // The name must be free before the odd file can be made. The rename fails where there is no
    // such file, so kept also tells whether there is one to put back.
    const bool kept = QFile::rename(path, path + ".kept");
    QVERIFY(oddfiles::make(kind, path));
    // The same text is expected twice: alone as the indexer's problem, and after "The search
    // failed: " in the status line.
    const QString odd = oddfiles::notRegular(kind, path);
    // The lock keeps only the indexer's passes apart: searches go on.
    const bool searchRefused = name != "tarnwick-find.lock";
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    auto *status = child<QLabel>(form, "findStatus");
    child<QLineEdit>(form, "findText")->setText("screen");
    {
        // Opening a FIFO can block until its other end is opened, so an error here may show as a
        // hang and not as a wrong value. The indexer is declared after the deadline and so is
        // destroyed before it, which keeps its shutdown inside the guarded time.
        oddfiles::Deadline deadline(QTest::currentDataTag());
        FindIndexer indexer(fx_->aliases);
        indexer.start();
        // The problem is read only once the indexer has nothing left to do.
        QVERIFY(indexer.waitIdle(20000));
        QCOMPARE(indexer.problem(), odd);
        form.runSearch();
        QVERIFY(answered(form));
    }
    QCOMPARE(status->text(), searchRefused ? "The search failed: " + odd : QString("2 files found."));
    // Neither the indexer nor the search may remove, replace or write to what it found there.
    QVERIFY(oddfiles::unchanged(kind, path));

    // Taken away, the same window finds again.
    QVERIFY(kind == oddfiles::Kind::Folder ? QDir(path).removeRecursively() : QFile::remove(path));
    // Only a file that was moved aside is put back; for the other names the search has to manage
    // with none there, as it did before.
    QVERIFY(!kept || QFile::rename(path + ".kept", path));
    // No indexer runs in between, so the answer comes from the index as init left it.
    form.runSearch();
    QVERIFY(answered(form));
    QCOMPARE(status->text(), QString("2 files found."));
}

void FindFormTest::downloadListAndFtpOnAResult()
{
    QDir().mkpath(fx_->aliases.priv());
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Finds one file only. No row is chosen by hand, so both keys below have to act on that single
    // result.
    QTest::keyClicks(child<QLineEdit>(form, "findText"), QStringLiteral("vbrun300"));
    QTest::keyClick(child<QLineEdit>(form, "findText"), Qt::Key_Return);
    QVERIFY(answered(form));
    // A button's keys click it a moment later, as a click shows.
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier);
    // The launch belongs to the second key. Once it has come, the first key's click is taken to be
    // done as well, and the log is read without another wait.
    QTRY_COMPARE(scripted_->launcher.launches().size(), 1);
    QFile log(fx_->aliases.transferLogFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Full path, two spaces, description, CR LF. The file is opened without text mode, so the CR
    // is still there to compare.
    QCOMPARE(log.readAll(), QByteArray("/ftp/pub/win3/util/vbrun300.zip  Visual Basic runtime library\r\n"));
    QCOMPARE(scripted_->launcher.launches()[0].program, QStringLiteral("ws_ftp"));
    // Host and full path go in one argument, with a colon between them.
    QCOMPARE(scripted_->launcher.launches()[0].arguments,
             QStringList{"ftp.cica.indiana.edu:/ftp/pub/win3/util/vbrun300.zip"});
}

void FindFormTest::resultButtonsCanBeFound_data()
{
    // The object name by which the button is looked up, not a text the user sees.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("log") << "log" << "Add to download list" << QKeySequence(Qt::CTRL | Qt::Key_D)
                         << "Add to download list (Ctrl+D)";
    QTest::newRow("log1") << "log1" << "FTP" << QKeySequence(Qt::CTRL | Qt::Key_T) << "FTP (Ctrl+T)";
}

// The accessible name leaves the keys out and the tool tip adds them in brackets. The form is not
// shown, so all of this has to be in place once it is constructed.
void FindFormTest::resultButtonsCanBeFound()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, toolTip);
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    auto *button = form.findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), accessibleName);
    QCOMPARE(button->toolTip(), toolTip);
    QCOMPARE(button->shortcut(), keys);
    QVERIFY(!button->icon().isNull());
}

void FindFormTest::theBrowserOpensItAndShowsTheFile()
{
    QDir().mkpath(fx_->aliases.priv());
    // The browser is started on the other source, so that opening a CICA file has to change
    // source, category and current file.
    QVERIFY(writeViewINI(fx_->aliases.settingsFile(), QStringLiteral("View"), simtel,
                         QStringLiteral("SimTel Windows Archive")));
    Runtime rt = scripted_->runtime();
    BrowserForm browser(rt, config());
    QVERIFY(browser.openBrowser());
    browser.show();
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    QTest::keyClick(&browser, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    FindForm *find = browser.findWindow();
    QVERIFY(find);
    QVERIFY(QTest::qWaitForWindowActive(find));
    // The focus may arrive a little after the window becomes active, and the keys below depend on
    // it.
    QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(*find, "findText"));
    // Stands in one description only, that of screen.zip, so Down and Enter can open no other
    // file.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("toasters"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(answered(*find));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(child<QComboBox>(browser, "theSourceDescription")->currentText(), QStringLiteral("CICA Windows Internet Site"));
    QCOMPARE(child<QListWidget>(browser, "Category_List")->currentItem()->text(), QStringLiteral("util"));
    auto *files = child<QTableView>(browser, "FILES");
    QCOMPARE(files->currentIndex().data().toString(), QStringLiteral("screen.zip"));
    QCOMPARE(files->currentIndex().column(), int(FileListModel::FileNameColumn));
    QCOMPARE(files->currentIndex().row(), 1); // zz.zip, screen.zip, vbrun300.zip by date
    // Closing the browser takes its Find window along. This is waited for, as the window may go
    // only when events are next handled.
    browser.accept();
    QTRY_VERIFY(!browser.findWindow());
}

void FindFormTest::theSearchPopUpsLastEntryOpensIt()
{
    QDir().mkpath(fx_->aliases.priv());
    QVERIFY(writeViewINI(fx_->aliases.settingsFile(), QStringLiteral("View"), cica,
                         QStringLiteral("CICA Windows Internet Site")));
    Runtime rt = scripted_->runtime();
    BrowserForm browser(rt, config());
    QVERIFY(browser.openBrowser());
    browser.show();
    QVERIFY(QTest::qWaitForWindowActive(&browser));
    // Ctrl+F clicks Search a moment later; its pop-up runs a loop of its
    // own, and the key comes from inside that.
    QTimer chooser;
    // Looks for the pop-up every 10 ms, because this function gets no turn of its own while the
    // pop-up's loop runs.
    connect(&chooser, &QTimer::timeout, this, [&chooser] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // Stopped before the key is sent, so that no later tick can send a second one.
            chooser.stop();
            QTest::keyClick(popup, Qt::Key_C);
        }
    });
    chooser.start(10);
    QTest::keyClick(&browser, Qt::Key_F, Qt::ControlModifier);
    // Set only when the key has reached the pop-up's entry, so this waits for the whole chain from
    // Ctrl+F on.
    QTRY_VERIFY(browser.findWindow());
    QVERIFY(browser.findWindow()->isVisible());
    browser.accept();
}

void FindFormTest::theMenusF3OpensIt()
{
    Runtime rt = scripted_->runtime();
    FindLauncher forms;
    MenuForm menu(rt, config(), forms);
    menu.show();
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QTest::keyClick(&menu, Qt::Key_F3);
    // The key is acted on before keyClick returns, so there is no wait. The launcher only counts,
    // and no Find window opens.
    QCOMPARE(forms.finds, 1);
}

QTEST_MAIN(FindFormTest)
#include "tst_findform.moc"
