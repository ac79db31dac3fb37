// How the browser shares out its height, and what of its layout the next
// opening finds again.
#include "BrowserFormFixture.h"
#include "browser/FileListModel.h"
#include "shared/IniFile.h"

#include <QHeaderView>
#include <QSplitter>
#include <QToolButton>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
// Rows the category list shows, and whether the last of them shows whole.
struct ListRows {
    // How many rows fit into the list's height, whether or not an entry fills them; a cut row is
    // not counted.
    int rows = 0;
    bool whole = false;
};

// Divides the height of the list's viewport by the height of its first row. With rows of 17 pixels
// a viewport of 51 gives 3 and whole, one of 60 gives 3 and not whole. The list needs at least one
// entry, since Qt gives -1 as the height of a row that is not there.
ListRows shownRows(BrowserForm &form)
{
    auto *list = child<QListWidget>(form, "Category_List");
    const int row = list->sizeHintForRow(0);
    const int height = list->viewport()->height();
    return {height / row, height % row == 0};
}
} // namespace

// Qt Test pairs a slot with its rows by name, so a test and its _data slot must be renamed
// together. Layout settles in the event loop, so the tests poll with QTRY_VERIFY until the list
// shows whole rows before they measure it.
class BrowserLayoutTest : public BrowserFormTestCase {
    Q_OBJECT

private slots:
    void categoryListGrowsInWholeRows_data();
    void categoryListGrowsInWholeRows();
    void handleMovesInWholeRows();
    void layoutKeptForTheNextOpening_data();
    void layoutKeptForTheNextOpening();
};

void BrowserLayoutTest::categoryListGrowsInWholeRows_data()
{
    QTest::addColumn<int>("extraHeight");
    QTest::addColumn<bool>("moreRows");
    QTest::newRow("default size") << 0 << false;
    QTest::newRow("a little taller") << 40 << false;
    // Only this step must add rows; the smaller ones need only keep the rows there were.
    QTest::newRow("much taller") << 400 << true;
}

void BrowserLayoutTest::categoryListGrowsInWholeRows()
{
    QFETCH(int, extraHeight);
    QFETCH(bool, moreRows);
    auto form = fx_->shown();
    QVERIFY(form);
    QTRY_VERIFY(shownRows(*form).whole);
    const ListRows first = shownRows(*form);
    QVERIFY(first.rows >= 3);
    auto *files = child<QTableView>(*form, "FILES");
    const int filesBefore = files->height();
    form->resize(form->width(), form->height() + extraHeight);
    QTRY_VERIFY(shownRows(*form).whole);
    // The wait above can pass at once on the old layout, which was whole too. This pause lets
    // pending layout events run, so that the rows read next are those of the new height.
    QTest::qWait(20);
    const ListRows now = shownRows(*form);
    QVERIFY(now.whole);
    QVERIFY(now.rows >= first.rows);
    if (moreRows)
        QVERIFY2(now.rows > first.rows, qPrintable(QString::number(now.rows)));
    // The file list takes the most of the new height.
    QVERIFY(files->height() - filesBefore >= extraHeight / 2);
}

void BrowserLayoutTest::handleMovesInWholeRows()
{
    auto form = fx_->shown();
    QVERIFY(form);
    QTRY_VERIFY(shownRows(*form).whole);
    const int before = shownRows(*form).rows;
    auto *splitter = child<QSplitter>(*form, "bandSplitter");
    // Handle 1 lies between the first and second widget of the splitter; Qt keeps handle 0 hidden.
    QWidget *handle = splitter->handle(1);
    const int row = child<QListWidget>(*form, "Category_List")->sizeHintForRow(0);
    // Down by two and a half rows: two more whole rows (or three), none cut.
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // Multiplied before dividing, to keep the half row: 17 pixels a row give 85 / 2 = 42, where 5
    // / 2 first would give only two rows.
    QTest::mouseMove(handle, handle->rect().center() + QPoint(0, row * 5 / 2));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(0, row * 5 / 2));
    QTRY_VERIFY(shownRows(*form).whole);
    QVERIFY2(shownRows(*form).rows >= before + 2, qPrintable(QString::number(shownRows(*form).rows)));
}

void BrowserLayoutTest::layoutKeptForTheNextOpening_data()
{
    QTest::addColumn<QStringList>("kept"); // key=value lines already in the "Browser" section
    QTest::addColumn<bool>("change");      // the first browser is resized and its name column dragged
    QTest::addColumn<bool>("defaults");    // the second opens at the default layout
    QTest::newRow("nothing kept, nothing changed") << QStringList() << false << true;
    QTest::newRow("changed, kept") << QStringList() << true << false;
    QTest::newRow("damaged values: the defaults")
        << QStringList{"windowSize=wide", "categoryRows=-", "columnWidths=1,2"} << false << true;
    // Unlike the damaged values this one has the form of a size, so reading it as numbers is not
    // enough to refuse it.
    QTest::newRow("a size too small to use: the default")
        << QStringList{"windowSize=3,4"} << false << true;
}

// Opens two browsers one after the other on the same settings file. The first supplies the default
// measures and may be changed; the second is compared with them.
void BrowserLayoutTest::layoutKeptForTheNextOpening()
{
    QFETCH(QStringList, kept);
    QFETCH(bool, change);
    QFETCH(bool, defaults);
    fx_->addStandardCatalogue();
    const QString settings = fx_->config.aliases.settingsFile();
    QSize defaultSize;
    int defaultRows = 0;
    int defaultName = 0;
    {
        auto form = fx_->openForm();
        QVERIFY(form->openBrowser());
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(shownRows(*form).whole);
        // The defaults are measured, not written down here, because they can differ with font and
        // style.
        defaultSize = form->size();
        defaultRows = shownRows(*form).rows;
        auto *files = child<QTableView>(*form, "FILES");
        defaultName = files->columnWidth(FileListModel::FileNameColumn);
        if (change) {
            form->resize(defaultSize + QSize(120, 300));
            // Both conditions in one wait: whole rows alone would already hold for the layout
            // before the resize.
            QTRY_VERIFY(shownRows(*form).rows > defaultRows && shownRows(*form).whole);
            files->horizontalHeader()->resizeSection(FileListModel::FileNameColumn, defaultName + 40);
        }
        QTest::mouseClick(child<QToolButton>(*form, "OK"), Qt::LeftButton);
    }
    // Written only after the first browser is closed and destroyed, so that nothing it stores of
    // its own layout can replace these lines.
    for (const QString &line : kept) {
        // Each line holds a single equals sign: "windowSize=3,4" gives the key windowSize and the
        // value "3,4".
        const QStringList pair = line.split('=');
        QVERIFY(writeIniKey(settings, "Browser", pair[0], pair[1]));
    }
    auto form = fx_->openForm();
    QVERIFY(form->openBrowser());
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(shownRows(*form).whole);
    QTest::qWait(20);
    auto *files = child<QTableView>(*form, "FILES");
    if (defaults) {
        QCOMPARE(form->size(), defaultSize);
        QCOMPARE(shownRows(*form).rows, defaultRows);
        QCOMPARE(files->columnWidth(FileListModel::FileNameColumn), defaultName);
    } else {
        QCOMPARE(form->size(), defaultSize + QSize(120, 300));
        QVERIFY(shownRows(*form).rows > defaultRows);
        QCOMPARE(files->columnWidth(FileListModel::FileNameColumn), defaultName + 40);
    }
    // Still no sideways scrolling, and the description takes the rest.
    QCOMPARE(files->columnViewportPosition(FileListModel::SeenColumn)
                 + files->columnWidth(FileListModel::SeenColumn),
             files->viewport()->width());
}

QTEST_MAIN(BrowserLayoutTest)
#include "tst_browserlayout.moc"
