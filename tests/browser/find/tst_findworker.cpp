// The Find window's searches on its worker: a superseded search never
// shows, rows come in pages and show as loading until then, and a window
// closed while it searches goes without a late answer; the view is told of
// the rows a chunk at a time while the status counts them all.
#include "tests/browser/find/FindWaiting.h"
#include "tests/catalogue/FindFixture.h"

#include "browser/FindResultModel.h"
#include "browser/FindWorker.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

using namespace tarnwick;
using namespace findtest;

namespace {

// 300 screen savers, one a day, and two other files.
std::vector<Row> manyRows()
{
    // Rows come back newest first and saver i is dated i days after 1 January 1995, so in a search
    // for "screen" row r holds saver 299 - r: row 0 is saver299.zip and row 200 is saver099.zip.
    // The checks below rely on this mapping.
    std::vector<Row> rows;
    const QDate first(1995, 1, 1);
    for (int i = 0; i < 300; ++i)
        rows.push_back({cica, util, first.addDays(i).toString(Qt::ISODate),
                        QStringLiteral("saver%1.zip").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("Screen saver number %1").arg(i), i % 2 == 0});
    // Neither of these two has "screen" in its name or description, so that search stays at
    // exactly 300. Both are found by "vbrun" through the name and by "runtime" through the
    // description, and only vbrun300.zip is new.
    rows.push_back({cica, util, "1996-01-01", "vbrun300.zip", "Visual Basic runtime library", true});
    rows.push_back({simtel, desktop, "1996-02-01", "vbrun100.zip", "VB runtime 1.0", false});
    return rows;
}

// With no such row the index is invalid and the text is empty. Reading a row whose page has not
// come also makes the model ask for that page, so a call here can start work on the worker.
QString nameAt(FindForm &form, int row)
{
    return form.results().index(row, FindResultModel::NameColumn).data().toString();
}

} // namespace

// QtTest runs init() and cleanup() around every data row, so each one starts with a freshly filled
// catalogue. The windows are locals of the test functions and are gone before cleanup() drops what
// they were built on.
class FindWorkerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aSupersededSearchNeverShows_data();
    void aSupersededSearchNeverShows();
    void theWorkerSendsOnlyTheLatestSearch();
    void rowsShowLoadingUntilTheirPageComes();
    void theViewGetsTheRowsInChunks_data();
    void theViewGetsTheRowsInChunks();
    void closedWhileSearching_data();
    void closedWhileSearching();

private:
    Configuration config() const;
    std::unique_ptr<FindFixture> fx_;
    std::unique_ptr<testing::ScriptedRuntime> scripted_;
};

// Reads the paths out of fx_, so it can only be called between init() and cleanup().
Configuration FindWorkerTest::config() const
{
    Configuration c;
    c.aliases = fx_->aliases;
    c.configFile = fx_->dir.filePath(QStringLiteral("tarnwick.ini"));
    return c;
}

void FindWorkerTest::init()
{
    fx_ = std::make_unique<FindFixture>();
    scripted_ = std::make_unique<testing::ScriptedRuntime>();
    QVERIFY(fx_->add(manyRows()));
    QVERIFY(fx_->catchUp());
}

void FindWorkerTest::cleanup()
{
    // Checked before the reset, because the list of mismatches goes away with scripted_.
    QVERIFY2(scripted_->dialogs.mismatches().isEmpty(), qPrintable(scripted_->dialogs.mismatches().join('\n')));
    scripted_.reset();
    fx_.reset();
}

void FindWorkerTest::aSupersededSearchNeverShows_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("onlyNew"); // ticked after the second text is set
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("top");
    QTest::newRow("a word, then another") << "screen" << "vbrun" << false << "2 files found." << "vbrun100.zip";
    QTest::newRow("a word, then nothing to find") << "screen" << "zzzz" << false << "No file found." << "";
    QTest::newRow("a date problem, then a word") << "" << "vbrun" << false << "2 files found." << "vbrun100.zip";
    // The text stays the same here, so only the tick can tell the two searches apart: without it
    // both vbrun files would be found, with it only vbrun300.zip.
    QTest::newRow("a word, then only new ticked") << "vbrun" << "vbrun" << true << "1 file found." << "vbrun300.zip";
}

void FindWorkerTest::aSupersededSearchNeverShows()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, onlyNew);
    QFETCH(QString, status);
    QFETCH(QString, top);
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    QSignalSpy searches(&form, &FindForm::searched);
    // Each model reset adds one entry, so the size of the list tells how many answers reached the
    // rows, not only what the last one was.
    QStringList shown; // the rows of each answer the window showed
    connect(&form.results(), &QAbstractItemModel::modelReset, this, [&] {
        shown << QString::number(form.results().rowCount());
    });
    auto *text = form.findChild<QLineEdit *>(QStringLiteral("findText"));
    auto *from = form.findChild<QLineEdit *>(QStringLiteral("fromDate"));
    text->setText(first);
    // An empty first text stands for the date problem: "soon" is no date, yet the window must
    // still count as searching after runSearch(). The status text is left unchecked for that row.
    if (first.isEmpty())
        from->setText(QStringLiteral("soon"));
    form.runSearch();
    QVERIFY(form.isSearching());
    if (!first.isEmpty())
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("findStatus"))->text(), FindForm::searchingText());
    text->setText(second);
    // Cleared for every row, or the second search would meet the same bad date as the first.
    from->clear();
    if (onlyNew)
        form.findChild<QCheckBox *>(QStringLiteral("onlyNew"))->setChecked(true); // searches again
    else
        form.runSearch();
    QVERIFY(answered(form));
    // The worker answers in turn: an answer of the first would have come before.
    QCOMPARE(searches.count(), 1);
    // One reset for two searches: neither starting a search nor dropping the first one may reset
    // the rows.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("findStatus"))->text(), status);
    // For "zzzz" there is no row 0, so nameAt() gives an empty string, which equals the empty top
    // of that data row.
    QCOMPARE(nameAt(form, 0), top);
}

void FindWorkerTest::theWorkerSendsOnlyTheLatestSearch()
{
    FindWorker worker(fx_->aliases);
    QSignalSpy answers(&worker, &FindWorker::answered);
    QSignalSpy pages(&worker, &FindWorker::pageRead);
    // search() returns the number that its answer and its pages carry, and readPage() takes it to
    // say which search the page belongs to.
    const quint64 screens = worker.search(QStringLiteral("screen"), FindFilter(), 16);
    worker.readPage(screens, 1, 16, 16); // asked before the next search: dropped with it
    const quint64 runtimes = worker.search(QStringLiteral("runtime"), FindFilter(), 16);
    // This one is asked after its search was superseded, so it must be dropped on arrival, not
    // merely cleared from the queue by a later search.
    worker.readPage(screens, 2, 32, 16);
    worker.readPage(runtimes, 1, 1, 1);
    // The page of the second search is the last thing asked for, so once it is here any earlier
    // answer or page would have been counted as well.
    QTRY_COMPARE(pages.count(), 1);
    QCOMPARE(answers.count(), 1);
    const auto answer = answers[0][0].value<FindAnswer>();
    QCOMPARE(answer.search, runtimes);
    QCOMPARE(answer.count, std::optional<qint64>(2));
    QCOMPARE(answer.first.rows.size(), std::size_t(2));
    const auto page = pages[0][0].value<FindPage>();
    QCOMPARE(page.search, runtimes);
    QCOMPARE(page.rows.size(), std::size_t(1));
    QVERIFY(page.rows[0]);
    QCOMPARE(page.rows[0]->fileName, QStringLiteral("vbrun300.zip")); // the second, newest first
}

void FindWorkerTest::rowsShowLoadingUntilTheirPageComes()
{
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    form.findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("screen"));
    form.runSearch();
    QVERIFY(answered(form));
    FindResultModel &model = form.results();
    QCOMPARE(model.rowCount(), 300);
    // Newest first: the first page came with the answer.
    QCOMPARE(nameAt(form, 0), QStringLiteral("saver299.zip"));
    QCOMPARE(nameAt(form, FindResultModel::PageSize - 1), QStringLiteral("saver172.zip"));
    QSignalSpy filled(&model, &QAbstractItemModel::dataChanged);
    // A page is 128 rows, so this is row 200, in the second page (rows 128 to 255).
    const int row = FindResultModel::PageSize + 72;
    QCOMPARE(nameAt(form, row), FindResultModel::loadingText());
    QVERIFY(!model.rowAt(row));
    // Only the name column carries the loading text; the description stays empty meanwhile.
    QCOMPARE(model.index(row, FindResultModel::DescriptionColumn).data().toString(), QString());
    QTRY_COMPARE(nameAt(form, row), QStringLiteral("saver099.zip"));
    // The row has been read several times by now, and again on each retry of the wait, yet the
    // page may be filled in just once, as one change over all its rows.
    QCOMPARE(filled.count(), 1);
    QCOMPARE(filled[0][0].toModelIndex().row(), FindResultModel::PageSize);
    QCOMPARE(filled[0][1].toModelIndex().row(), 2 * FindResultModel::PageSize - 1);
    QCOMPARE(model.rowAt(row)->description, QStringLiteral("Screen saver number 99"));
    // The last page holds what is left.
    QCOMPARE(nameAt(form, 299), FindResultModel::loadingText());
    QTRY_COMPARE(nameAt(form, 299), QStringLiteral("saver000.zip"));
}

void FindWorkerTest::theViewGetsTheRowsInChunks_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("byKey"); // Ctrl+End in the view, not fetchMore
    QTest::newRow("chunks smaller than a page") << 100 << false;
    // Two pages are 256 rows, so the first chunk ends on a page boundary and the second holds the
    // remaining 44.
    QTest::newRow("chunks of pages, by Ctrl+End") << 2 * FindResultModel::PageSize << true;
    QTest::newRow("one row left for the last chunk") << 299 << true;
    QTest::newRow("one chunk holds all") << 300 << false;
}

void FindWorkerTest::theViewGetsTheRowsInChunks()
{
    QFETCH(int, chunk);
    QFETCH(bool, byKey);
    Runtime rt = scripted_->runtime();
    FindForm form(rt, config(), nullptr);
    FindResultModel &model = form.results();
    // Set before the search, since the first chunk is cut when the answer comes in.
    model.setFetchSize(chunk);
    auto *table = form.findChild<QTableView *>(QStringLiteral("findResults"));
    auto *status = form.findChild<QLabel *>(QStringLiteral("findStatus"));
    form.findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("screen"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.runSearch();
    QVERIFY(answered(form));
    QCOMPARE(status->text(), QStringLiteral("300 files found."));
    QCOMPARE(model.resultCount(), 300);
    QCOMPARE(model.rowCount(), std::min(chunk, 300));
    QCOMPARE(nameAt(form, 0), QStringLiteral("saver299.zip"));
    // Rows beyond the chunk do not exist for the view, although resultCount() already includes
    // them. With a chunk of 100, row 100 has no valid index yet.
    QVERIFY(!model.index(chunk, FindResultModel::NameColumn).isValid());
    QVERIFY(!model.rowAt(chunk));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The tester fetches more of itself too: the chunks are counted, not the calls.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    while (model.canFetchMore({})) {
        const int before = model.rowCount();
        if (byKey) {
            table->setFocus();
            QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
            QTRY_VERIFY(model.rowCount() > before);
            // The key goes to the last row known when it was pressed, and the fetch follows from
            // that. With a chunk of 299 it lands on row 298, and row 299 is added after it.
            QCOMPARE(table->currentIndex().row(), before - 1); // the last row fetched then
        } else {
            model.fetchMore({});
            // No waiting here: fetchMore() has to add its rows before it returns, whether or not
            // their page has been read.
            QVERIFY(model.rowCount() > before);
        }
    }
    QCOMPARE(model.rowCount(), 300);
    // The chunks rounded up, less the first, which came with the reset. A chunk of 100 gives 3 - 1
    // = 2 insertions, 299 gives 2 - 1 = 1, and 300 gives none.
    QCOMPARE(inserted.count(), (300 + chunk - 1) / chunk - 1);
    int next = std::min(chunk, 300);
    // The insertions must join without gap or overlap: for a chunk of 100 they are rows 100 to
    // 199, then 200 to 299. Arguments 1 and 2 of the signal are the first and last row.
    for (const QList<QVariant> &rows : inserted) {
        QCOMPARE(rows[1].toInt(), next);
        next = std::min(next + chunk, 300);
        QCOMPARE(rows[2].toInt(), next - 1);
    }
    QCOMPARE(status->text(), QStringLiteral("300 files found."));
    QTRY_COMPARE(nameAt(form, 299), QStringLiteral("saver000.zip"));
    QTRY_COMPARE(nameAt(form, 150), QStringLiteral("saver149.zip"));
}

void FindWorkerTest::closedWhileSearching_data()
{
    QTest::addColumn<bool>("pageAsked"); // closed while a page is read, not the search
    QTest::newRow("searching") << false;
    QTest::newRow("reading a page") << true;
}

void FindWorkerTest::closedWhileSearching()
{
    QFETCH(bool, pageAsked);
    Runtime rt = scripted_->runtime();
    // Declared outside the block because the lambda refers to it and it is read after the window
    // is gone.
    int answers = 0;
    {
        auto form = std::make_unique<FindForm>(rt, config(), nullptr);
        connect(&form->results(), &QAbstractItemModel::dataChanged, this, [&answers] { ++answers; });
        form->findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("screen"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->runSearch();
        if (pageAsked) {
            QVERIFY(answered(*form));
            // Reading row 299 is what asks for the last page, so the window closes with that
            // request under way.
            QCOMPARE(nameAt(*form, 299), FindResultModel::loadingText());
        }
        form->close();
    }
    // The count belongs to the class, not to one worker, so it can still be asked when the window
    // has been destroyed. Waiting for zero gives a late page time to show up before the counter is
    // checked.
    QTRY_COMPARE(FindWorker::threadsEnding(), 0);
    QCOMPARE(answers, 0);
    // Another window searches as before.
    FindForm again(rt, config(), nullptr);
    again.findChild<QLineEdit *>(QStringLiteral("findText"))->setText(QStringLiteral("vbrun"));
    again.runSearch();
    QVERIFY(answered(again));
    QCOMPARE(again.results().rowCount(), 2);
}

// Creates the application object the windows need. The .moc file is included below because a class
// with Q_OBJECT is declared in this source file.
QTEST_MAIN(FindWorkerTest)
#include "tst_findworker.moc"
