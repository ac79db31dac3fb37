// The browser as a window: the keyboard, the help line following the focus,
// the status line, texts that are never cut off, and boxes over it.
#include "BrowserFixture.h"
#include "tests/support/Focus.h"

#include "browser/BrowserForm.h"
#include "browser/FileListModel.h"
#include "browser/ReportCommand.h"
#include "browser/SearchPrompts.h"
#include "runtime/PlainText.h"
#include "widgets/Eliding.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
// init stores these two descriptions with their sources, and open() passes cica on by default, so
// the texts used for opening a form match the stored ones.
const QString cica = QStringLiteral("CICA Windows Internet Site");
const QString garbo = QStringLiteral("Garbo Windows Collection");
const QString noItems = QStringLiteral("There are no Items in the List.  Import some data!");
const QString longName = QStringLiteral("a-very-long-file-name-that-no-archive-would-use-"
                                        "but-one-may-hold-anyway-version-2.zip");
// This comes to 227 characters: 14 for "/ftp/pub/win3/", 30 times 7 for "deeper/" and 3 for "end".
// The distinct start and end let a test see which parts survive the shortening.
const QString longPath = QStringLiteral("/ftp/pub/win3/") + QString(QStringLiteral("deeper/")).repeated(30)
    + QStringLiteral("end");

// Answers the search's two questions from the fields below without opening any window, ignoring
// the parent, position and prompt it is given. A field that was not set is returned as an empty
// optional.
class ScriptedPrompts final : public SearchPrompts {
public:
    std::optional<FileColumn> chooseColumn(QWidget *, const QPoint &) override { return column; }
    std::optional<QString> askValue(QWidget *, const QString &) override { return value; }
    std::optional<FileColumn> column;
    std::optional<QString> value;
};

// The room a cell's text takes in the styles: the text and a margin each side.
int needed(const QTableView *view, const QString &text)
{
    // The style's horizontal focus margin plus one pixel, counted on both sides. With a metric of
    // 2 the margin is 3, so a text 100 pixels wide needs 106.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text) + 2 * margin;
}

// The tool tip a cell shows when the pointer rests on it.
QString cellToolTip(QTableView *view, const QModelIndex &index)
{
    // Tool tips are global to the application and do not vanish at once. Without the wait, the tip
    // of the cell asked about before could be taken for this one's.
    QToolTip::hideText();
    // A marker text and not an empty string, which would mean that the cell has no tool tip and
    // let a check pass for the wrong reason.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<an earlier tool tip stays>");
    const QPoint at = view->visualRect(index).center();
    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    // An empty string tells the caller that the cell answered the event without showing anything,
    // as a cell whose text fits should.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
} // namespace

// The tests look at the form as its user meets it: which control has the focus, what the help and
// status lines say, how texts fit their room, and which window a box belongs to. Each run gets its
// own fixture from init, and cleanup settles the expected boxes, so no test depends on the
// catalogue, status text or dialogs of another. Most open the form through open() and reach its
// controls by object name with child().
class BrowserWindowTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after each test function, and for a test with data once
    // per row.
    void init();
    void cleanup();

    void tabWalksTheControls_data();
    void tabWalksTheControls();
    void arrowsMoveInsideTheFileList();
    void helpLineFollowsTheFocus();
    void statusTexts_data();
    void statusTexts();
    void closingClearsTheStatusLine();
    void boxesStandOverTheBrowser_data();
    void boxesStandOverTheBrowser();
    void columnsFitWhatTheyShow();
    void longNameShortenedWithItsToolTip();
    void longTextsShortenedWithTheirToolTips();

private:
    std::unique_ptr<BrowserForm> open(const QString &description = cica, const QString &name = "CICA/Windows");
    // Finds a control by type and object name, at any depth below the form. A missing control ends
    // the whole program through qFatal with its name, so callers use the pointer without checking
    // it.
    template<class T>
    static T *child(QWidget &form, const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    std::unique_ptr<BrowserFixture> fx_;
};

// The files are listed here newest first, but the table shows them oldest first: wzip56.zip is row
// 0, unzip51.zip row 1 and pkz204g.exe row 2. Many expectations below rest on these three rows.
// Garbo gets no categories on purpose: one of the box tests opens it for that.
void BrowserWindowTest::init()
{
    fx_ = std::make_unique<BrowserFixture>();
    // A check that fails in init keeps QtTest from running the test function itself, so no test
    // works on a half-made fixture.
    QVERIFY(fx_->create_ok);
    fx_->addSource("CICA/Windows", cica, "ftp.cica.indiana.edu");
    fx_->addSource("Garbo/Windows", garbo, "garbo.uwasa.fi");
    // Key order: the browser opens on Desktop Utilities, before Games.
    fx_->addCategory("CICA/Windows", "Desktop Utilities", "/ftp/pub/win3/util", "12/01/95 21:40",
                     {{"1995-12-28", "pkz204g.exe", "PKZIP archiver", false},
                      {"1995-09-08", "unzip51.zip", "Free unzipper", true},
                      {"1995-05-18", "wzip56.zip", "Windows front end for zip files", true}});
    fx_->addCategory("CICA/Windows", "Games", "/ftp/pub/win3/games", "11/30/95 08:15",
                     {{"1995-11-30", "chess4.zip", "Chess with a 3D board", false}});
}

void BrowserWindowTest::cleanup()
{
    // The scripted dialogs belong to the fixture, so they must be checked before it is destroyed
    // on the next line.
    fx_->scripted.dialogs.verifyDone();
    fx_.reset();
}

std::unique_ptr<BrowserForm> BrowserWindowTest::open(const QString &description, const QString &name)
{
    return fx_->openForm(description, name);
}

// Each list holds the focus after each key press, starting from theSourceDescription, which is not
// listed first. There are nine controls and ten stops, so the last stop repeats the first and
// shows that the walk goes round.
void BrowserWindowTest::tabWalksTheControls_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("order");
    const QStringList forwards{"Search", "previousNew", "log", "log1", "reportButton", "OK",
                               "Category_List", "FILES", "theSourceDescription", "Search"};
    QTest::newRow("Tab") << false << forwards;
    QTest::newRow("Shift+Tab") << true
                               << QStringList{"FILES", "Category_List", "OK", "reportButton", "log1", "log",
                                              "previousNew", "Search", "theSourceDescription", "FILES"};
}

void BrowserWindowTest::tabWalksTheControls()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, order);
    auto form = open();
    QVERIFY(form->openBrowser());
    form->activateWindow();
    // Keyboard focus follows the active window, so the walk can start only once the window really
    // is active; being visible is not enough.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    child<QComboBox>(*form, "theSourceDescription")->setFocus();
    auto *files = child<QTableView>(*form, "FILES");
    // Taken before the walk, because the table would normally use Tab to move from cell to cell,
    // and this index would then change.
    const QModelIndex current = files->currentIndex();
    QCOMPARE(tabWalk(order.size(), backwards), order);
    // Passing through the file list leaves its current file where it was.
    QCOMPARE(files->currentIndex(), current);

    // Ctrl+Tab leaves the file list too, both ways.
    files->setFocus();
    QTest::keyClick(files, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(focusName(), QStringLiteral("theSourceDescription"));
    files->setFocus();
    // Qt reports Shift with Tab as a key of its own, Key_Backtab, which is why this press differs
    // from the one above in more than its modifiers.
    QTest::keyClick(files, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("Category_List"));
    QCOMPARE(files->currentIndex(), current);
}

// The counterpart to the Tab test: the arrow keys do move the current cell, first from row 2 to
// row 1, then from the name to the date column, and the focus stays in the list.
void BrowserWindowTest::arrowsMoveInsideTheFileList()
{
    auto form = open();
    QVERIFY(form->openBrowser());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *files = child<QTableView>(*form, "FILES");
    files->setFocus();
    QCOMPARE(files->currentIndex().row(), 2); // a category opens on its last file
    QTest::keyClick(files, Qt::Key_Up);
    QCOMPARE(files->currentIndex().row(), 1);
    QTest::keyClick(files, Qt::Key_Right);
    QCOMPARE(files->currentIndex().column(), int(FileListModel::DateColumn));
    QCOMPARE(focusName(), QStringLiteral("FILES"));
}

void BrowserWindowTest::helpLineFollowsTheFocus()
{
    auto form = open();
    QVERIFY(form->openBrowser());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *help = child<QLabel>(*form, "helpText");
    // FILES has to stay last. The loop leaves the focus there, and the key presses after it count
    // on the list having the focus with the file name column current.
    const QList<std::pair<const char *, QString>> controls{
        {"theSourceDescription", "Select the Source for which to display data."},
        {"log", "Add the currently selected software to the download list."},
        {"OK", "Click here to close this form."},
        {"Category_List", "Click on one of the Categories to display its member files."},
        {"FILES", "File Name on the host."}};
    for (const auto &[name, text] : controls) {
        child<QWidget>(*form, name)->setFocus(Qt::TabFocusReason);
        QCOMPARE(help->text(), text);
    }
    // In the file list the text follows the current column.
    auto *files = child<QTableView>(*form, "FILES");
    QTest::keyClick(files, Qt::Key_Right);
    QCOMPARE(help->text(), QStringLiteral("The date the file was last updated on the host."));
    QTest::keyClick(files, Qt::Key_Right);
    QCOMPARE(help->text(), QStringLiteral("A very brief description of the program."));
    // Seen In Last Upload has none: the line stays as it was.
    QTest::keyClick(files, Qt::Key_Right);
    // Shows that the key did move on to the next column; without this, an unchanged help line
    // could simply mean that nothing happened.
    QCOMPARE(files->currentIndex().column(), int(FileListModel::SeenColumn));
    QCOMPARE(help->text(), QStringLiteral("A very brief description of the program."));
}

// The command column picks the way through the test: "log" clicks the download list button, the
// others search first and then repeat with Ctrl+A. Only the repeat that finds nothing is expected
// to beep.
void BrowserWindowTest::statusTexts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("sounds");
    QTest::newRow("added to the download list")
        << "log" << "Added to the download list: /ftp/pub/win3/util/pkz204g.exe" << QStringList();
    QTest::newRow("Ctrl-A finds the next match")
        << "next" << "Press Ctrl-A to locate next matching record" << QStringList();
    QTest::newRow("Ctrl-A finds no further match") << "none" << "No further matching record" << QStringList{"beep"};
}

void BrowserWindowTest::statusTexts()
{
    QFETCH(QString, command);
    QFETCH(QString, status);
    QFETCH(QStringList, sounds);
    auto form = open();
    QVERIFY(form->openBrowser());
    ScriptedPrompts prompts;
    form->setSearchPrompts(&prompts);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *files = child<QTableView>(*form, "FILES");
    if (command == "log") {
        QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
        QCOMPARE(fx_->transferLog(), QByteArray("/ftp/pub/win3/util/pkz204g.exe  PKZIP archiver\r\n"));
    } else {
        // One description each begins with "F" and "W": a repeat from the
        // first file finds the one, and from the other nothing further.
        prompts.column = FileColumn::Description;
        // "f" fits only "Free unzipper" in row 1, and "w" only "Windows front end for zip files"
        // in row 0; case is ignored. For "next" the current row is set back to 0, so the repeat
        // finds row 1. For "none" the search stands on row 0 and neither row after it fits.
        prompts.value = command == "next" ? QStringLiteral("f") : QStringLiteral("w");
        QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
        QCOMPARE(fx_->scripted.status.text(), QStringLiteral("Press Ctrl-A to locate next matching record"));
        if (command == "next")
            files->setCurrentIndex(files->model()->index(0, FileListModel::DescriptionColumn));
        // The first search already left the text that the "next" row expects. Overwriting it makes
        // sure that the text compared below was written by Ctrl+A.
        fx_->scripted.status.show(QStringLiteral("something else"));
        QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    }
    QCOMPARE(fx_->scripted.status.text(), status);
    // The same message is read in two places, the shared status and the form's own status bar, so
    // a form that does not follow the shared text fails here.
    QCOMPARE(child<QStatusBar>(*form, "statusLine")->currentMessage(), status);
    QCOMPARE(fx_->scripted.sound.events(), sounds);
}

void BrowserWindowTest::closingClearsTheStatusLine()
{
    auto form = open();
    QVERIFY(form->openBrowser());
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    // The line must hold something before the form closes, or finding it blank afterwards would
    // prove nothing.
    QVERIFY(!fx_->scripted.status.text().isEmpty());
    QTest::mouseClick(child<QToolButton>(*form, "OK"), Qt::LeftButton);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    // Another window showing the same status line starts blank.
    QCOMPARE(fx_->scripted.status.text(), QString());
    // The last entry in the history is empty too, so the blank was the final thing sent to the
    // status line and no later text followed it.
    QCOMPARE(fx_->scripted.statusHistory.last(), QString());
}

void BrowserWindowTest::boxesStandOverTheBrowser_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("no categories at opening") << "opening";
    QTest::newRow("no source in the settings") << "settings";
    QTest::newRow("FTP failed") << "ftp";
    QTest::newRow("no records for the report") << "report";
}

// Each case raises exactly one box by another route, and the end of the test asks the same of all:
// the box is owned by the form, and the form was visible. No case calls show(), so openBrowser has
// to do that itself, even for the boxes raised while it is still running.
void BrowserWindowTest::boxesStandOverTheBrowser()
{
    QFETCH(QString, when);
    std::unique_ptr<BrowserForm> form;
    if (when == "opening") {
        form = open(garbo, "Garbo/Windows");
        fx_->scripted.dialogs.expectStop("Error", noItems);
        QVERIFY(form->openBrowser());
    } else if (when == "settings") {
        // Built directly, without the description and source name that open() hands over, so the
        // config names no source. openBrowser then returns false, unlike the case above, where a
        // source without categories still opens.
        form = std::make_unique<BrowserForm>(fx_->runtime, fx_->config);
        fx_->scripted.dialogs.expectStop(
            "Error", "No Source is described in the INI file. OR the tarnset.ini file does not exist.  You "
                     "MUST run this program from the menu!");
        QVERIFY(!form->openBrowser());
    } else {
        form = open();
        QVERIFY(form->openBrowser());
        if (when == "ftp") {
            fx_->scripted.launcher.setResult(false);
            fx_->scripted.dialogs.expectInformation(
                "FTP Failed", "Unable to execute FTP command.  Do you have the WS_FTP program installed?  Is "
                              "it in your DOS search Path?");
            QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
        } else {
            // Games has no new file.
            auto *list = child<QListWidget>(*form, "Category_List");
            // The category is changed from code here, with no click; the report must then go by
            // the newly current category, not by the one the form opened on.
            list->setCurrentItem(list->findItems("Games", Qt::MatchExactly).first());
            fx_->scripted.dialogs.expectInformation(
                "No Records Selected", "There are no records in the resulting report; the report won't be run.");
            QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
        }
    }
    const QList<Box> &shown = fx_->scripted.dialogs.shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().owner.data(), form.get());
    QVERIFY(shown.first().ownerVisible);
}

// The three text columns are measured cell by cell, then against the dates of a whole year and
// against their headings. The Seen column is handled apart, because its heading is wrapped and the
// style decides how much of the section a label may use.
void BrowserWindowTest::columnsFitWhatTheyShow()
{
    auto form = open();
    QVERIFY(form->openBrowser());
    // Column widths are final only when the window has been laid out and shown, so measuring waits
    // for that.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *files = child<QTableView>(*form, "FILES");
    const QAbstractItemModel *model = files->model();
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column : {int(FileListModel::FileNameColumn), int(FileListModel::DateColumn),
                           int(FileListModel::DescriptionColumn)}) {
            const QString text = model->index(row, column).data().toString();
            QVERIFY2(needed(files, text) <= files->columnWidth(column),
                     qPrintable(QStringLiteral("\"%1\" needs %2 pixels, its column has %3")
                                    .arg(text).arg(needed(files, text)).arg(files->columnWidth(column))));
            // An empty tool tip is the form's own word that the cell is not shortened, and has to
            // agree with the widths just compared.
            QCOMPARE(cellToolTip(files, model->index(row, column)), QString());
        }
    }
    // Every date in the short format fits, whatever the month.
    for (int month = 1; month <= 12; ++month) {
        // The 28th exists in every month, February included, and gives each date a two-digit day.
        const QString date = QLocale::system().toString(QDate(1995, month, 28), QLocale::ShortFormat);
        QVERIFY2(needed(files, date) <= files->columnWidth(FileListModel::DateColumn), qPrintable(date));
    }
    for (int column : {int(FileListModel::FileNameColumn), int(FileListModel::DateColumn),
                       int(FileListModel::DescriptionColumn)}) {
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(files->horizontalHeader()->sectionSizeHint(column) <= files->columnWidth(column),
                 qPrintable(heading));
    }
    // Seen In Last Upload's heading stands on two lines, whole in the label
    // room the style gives its section, and the header is tall enough for them.
    QHeaderView *header = files->horizontalHeader();
    const int seenWidth = files->columnWidth(FileListModel::SeenColumn);
    QFont bold = header->font(); // as the desktop's styles draw headings
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QStyleOptionHeader option;
    option.initFrom(header);
    option.rect = QRect(0, 0, seenWidth, header->height());
    option.text = model->headerData(FileListModel::SeenColumn, Qt::Horizontal).toString();
    // The style takes its own margins off the section, so the room for the label is smaller than
    // the column, and the wrapping below has to use this width.
    const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    // The height of 1000 is only there to be no limit: the width forces the wrapping, and the
    // height returned tells how many lines came of it.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, label.width(), 1000), Qt::TextWordWrap, option.text);
    // Together with the next check this pins the heading to two lines: with a line spacing of 15
    // the height must be over 15 and at most 30.
    QVERIFY2(wrapped.height() <= 2 * metrics.lineSpacing(), qPrintable(QString::number(wrapped.height())));
    QVERIFY(wrapped.height() > metrics.lineSpacing());
    QVERIFY2(wrapped.height() <= label.height(),
             qPrintable(QStringLiteral("%1 in %2").arg(wrapped.height()).arg(label.height())));
    QVERIFY(needed(files, "0") <= seenWidth);
    // The right edge of the Seen column meets the right edge of the viewport, so the columns fill
    // the table with neither a gap nor a part to scroll to.
    QCOMPARE(files->columnViewportPosition(FileListModel::SeenColumn) + seenWidth, files->viewport()->width());
    QVERIFY(!files->horizontalScrollBar()->isVisible());
}

void BrowserWindowTest::longNameShortenedWithItsToolTip()
{
    // The category exists already from init and keeps its three files. The two new ones have later
    // dates and follow as rows 3 and 4, the indexes used below.
    fx_->addCategory("CICA/Windows", "Desktop Utilities", "/ftp/pub/win3/util", "12/01/95 21:40",
                     {{"1995-12-29", longName, "A long one", true}, {"1995-12-30", "w.zip", "Short", true}});
    auto form = open();
    QVERIFY(form->openBrowser());
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *files = child<QTableView>(*form, "FILES");
    const QModelIndex longCell = files->model()->index(3, FileListModel::FileNameColumn);
    QCOMPARE(longCell.data().toString(), longName);
    // Wider than the given width, yet leaving the descriptions their room.
    const int nameWidth = files->columnWidth(FileListModel::FileNameColumn);
    // The normal width is 1.11 inches, at 96 dpi 107 pixels after rounding, so here the column
    // must be wider than 117. The description keeps at least 1.5 inches, 144 pixels, which limits
    // how far the name column may grow.
    QVERIFY(nameWidth > qRound(1.11 * files->logicalDpiX()) + 10);
    QVERIFY(files->columnWidth(FileListModel::DescriptionColumn) >= qRound(1.5 * files->logicalDpiX()));
    // Even the widened column is too narrow for the name, so it really is shortened and the tool
    // tip is called for.
    QVERIFY(needed(files, longName) > nameWidth);
    QCOMPARE(cellToolTip(files, longCell), plainToolTip(longName));
    // w.zip stands in the same column and has no tool tip: it depends on the cell's own text and
    // not on the column.
    QCOMPARE(cellToolTip(files, files->model()->index(4, FileListModel::FileNameColumn)), QString());
    // Another category starts from its own names.
    auto *list = child<QListWidget>(*form, "Category_List");
    const QListWidgetItem *games = list->findItems("Games", Qt::MatchExactly).first();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(games).center());
    // Exactly the normal width again, so the growth for the long name is not carried over to a
    // category that does not need it.
    QCOMPARE(files->columnWidth(FileListModel::FileNameColumn), qRound(1.11 * files->logicalDpiX()));
}

void BrowserWindowTest::longTextsShortenedWithTheirToolTips()
{
    fx_->addCategory("CICA/Windows", "Deep", longPath, "12/01/95 21:40", {{"1995-12-29", "d.zip", "Deep", true}});
    auto form = open();
    QVERIFY(form->openBrowser());
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *list = child<QListWidget>(*form, "Category_List");
    const QListWidgetItem *deep = list->findItems("Deep", Qt::MatchExactly).first();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(deep).center());

    auto *path = child<ElidingLineEdit>(*form, "Path_Name");
    // text() keeps the whole path while shownText() is what is painted; code that reads the field
    // gets the full value, however narrow the field is.
    QCOMPARE(path->text(), longPath);
    // The path is cut in the middle, with an ellipsis (U+2026) in place of the missing part, so
    // both the top directories and the last one can be read.
    const QString shown = path->shownText();
    QVERIFY2(shown.startsWith(QStringLiteral("/ftp/pub/")) && shown.endsWith(QStringLiteral("/end"))
                 && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QVERIFY(path->fontMetrics().horizontalAdvance(shown) <= path->width());
    QCOMPARE(path->toolTip(), plainToolTip(longPath));
    // A short one shows whole, with no tool tip.
    auto *modified = child<ElidingLineEdit>(*form, "Date_Time_Modified");
    QCOMPARE(modified->shownText(), QStringLiteral("12/01/95 21:40"));
    QCOMPARE(modified->toolTip(), QString());

    // The status line, where a saved report's place is told.
    const QString saved = QStringLiteral("No printer is set up; the report was saved as ") + longPath
        + QStringLiteral("/newfiles-2026-12-22-1.pdf");
    fx_->scripted.status.show(saved);
    auto *status = child<ElidingStatusBar>(*form, "statusLine");
    QCOMPARE(status->currentMessage(), saved);
    // The end of the message holds the file name of the report and must survive the shortening,
    // and so must the opening words checked next.
    QVERIFY(status->shownText().endsWith(QStringLiteral("newfiles-2026-12-22-1.pdf")));
    QVERIFY(status->shownText().startsWith(QStringLiteral("No printer is set up")));
    QVERIFY(status->fontMetrics().horizontalAdvance(status->shownText()) <= status->width());
    QCOMPARE(status->toolTip(), plainToolTip(saved));
    // A short message after a long one has to take the tool tip away again, or the status line
    // would go on offering the old text.
    fx_->scripted.status.show(QStringLiteral("Short"));
    QCOMPARE(status->toolTip(), QString());
}

QTEST_MAIN(BrowserWindowTest)
#include "tst_browserwindow.moc"
