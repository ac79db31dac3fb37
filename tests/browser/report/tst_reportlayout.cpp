#include "ReportFixture.h"

#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <condition_variable>
#include <chrono>
#include <memory>

using namespace tarnwick;
using namespace tarnwick::testing;

// The report's pages laid out a part at a time, as the preview lays them
// out while it is open, against the pages of one pass.
namespace {
const QString source = QStringLiteral("CICA/Windows");
const QDate runDate(2026, 12, 22);

// Page `page` as drawn on A4 at 72 dpi, one pixel a point.
QImage drawnPage(ReportRenderer &renderer, int page)
{
    QImage image(595, 842, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves the origin half an inch in from both edges. The distance has no bearing on the result,
    // as both pages compared are drawn with the same shift.
    painter.translate(36, 36);
    if (!renderer.drawPage(painter, page))
        image = QImage();
    return image;
}

} // namespace

class ReportLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pagesLaidOutInPartsEqualTheWholeOnes_data();
    void pagesLaidOutInPartsEqualTheWholeOnes();
    void previewCountsThePagesWhileOpen();
    void pagesLaidOutWhileTheAnswerIsBuiltEqualTheWholeOnes_data();
    void pagesLaidOutWhileTheAnswerIsBuiltEqualTheWholeOnes();

private:
    // The reference points into `answer`, so the next call or the next init() ends its life.
    AnswerTable &answerOf(int files, ReportSelection selection);
    std::unique_ptr<ReportFixture> f;
    std::unique_ptr<AnswerTable> answer;
};

void ReportLayoutTest::init()
{
    // The answer table was built from the old fixture's catalogue, so it goes before the fixture
    // is replaced.
    answer.reset();
    f = std::make_unique<ReportFixture>();
    QVERIFY(f->setUp());
    QVERIFY(f->addSource(source, QStringLiteral("CICA Windows Internet Site")));
}

AnswerTable &ReportLayoutTest::answerOf(int files, ReportSelection selection)
{
    answer = f->desktopAnswer(source, files, selection);
    return *answer;
}

void ReportLayoutTest::pagesLaidOutInPartsEqualTheWholeOnes_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("page by page") << "forward";
    QTest::newRow("a far page first") << "far";
    QTest::newRow("in slices of no time") << "slices";
}

void ReportLayoutTest::pagesLaidOutInPartsEqualTheWholeOnes()
{
    // Rows of one to eight lines, groups across pages: the pages found a
    // part at a time are those of one pass, drawn alike.
    QFETCH(QString, order);
    QVERIFY(f->addCategory(source, "Games", "/pub/games"));
    // The date moves on every 30 files, which gives 14 date groups, and every fourth file is new.
    // The words repeat 1 + (i * 7) % 23 times: 1, 8, 15, 22, 6 for the first five files, so short
    // and tall rows stand side by side and page breaks fall at uneven places.
    for (int i = 0; i < 400; ++i)
        QVERIFY(f->addFile(source, "/pub/games", QDate(1995, 1, 1).addDays(i / 30),
                           QStringLiteral("game%1.zip").arg(i, 3, 10, QLatin1Char('0')), i % 4 ? 1 : 0,
                           QStringLiteral("words to wrap ").repeated(1 + (i * 7) % 23)));
    AnswerTable table(f->catalogue());
    QCOMPARE(table.build(source, "Games", ReportSelection::AllFiles), AnswerTable::BuildResult::Built);
    ReportRenderer whole(table, ReportSelection::AllFiles, runDate);
    QVERIFY(whole.paginate(a4()));
    QVERIFY(whole.isComplete());
    const int pages = whole.pageCount();
    // Enough pages that the far case can stop near the end and still have skipped many.
    QVERIFY(pages > 10);

    ReportRenderer parts(table, ReportSelection::AllFiles, runDate);
    QVERIFY(parts.startPagination(a4()));
    // The count includes the page that begins where the last finished one ends, so with one page
    // laid out it is already 2.
    QCOMPARE(parts.pageCount(), 2); // the first page's end, no further
    QVERIFY(!parts.isComplete());
    if (order == u"forward") {
        for (int page = 0; !parts.isComplete(); ++page) {
            QVERIFY(parts.layOutThrough(page));
            // Laying out page n, counted from 0, also shows that page n + 1 begins. With 12 pages,
            // page 3 gives at least 5, and the bound stays at 12 for the last page.
            QVERIFY(parts.pageCount() >= std::min(page + 2, pages));
        }
    } else if (order == u"far") {
        // With 12 pages this lays out pages 0 to 9. The count is then 11, those ten and the one
        // begun, and the report is not complete because the last page has not been found.
        QVERIFY(parts.layOutThrough(pages - 3));
        QVERIFY(!parts.isComplete());
        QCOMPARE(parts.pageCount(), pages - 1);
        // A page past the end is no error: the layout just runs to the end.
        QVERIFY(parts.layOutThrough(pages + 5));
    } else {
        int slices = 0;
        // The limit keeps the test from hanging should a slice make no progress. The check for
        // completeness below then fails.
        while (!parts.isComplete() && slices < 10 * pages) {
            // Even a slice with no time must move the layout forward, or a caller that repeats it
            // would never finish.
            QVERIFY(parts.layOutMore(std::chrono::milliseconds(0)));
            ++slices;
        }
        // Had one slice done everything, nothing would have been laid out in parts.
        QVERIFY(slices > 1);
    }
    QVERIFY(parts.isComplete());
    QCOMPARE(parts.pageCount(), pages);
    for (int page = 0; page < pages; ++page)
        QVERIFY2(drawnPage(parts, page) == drawnPage(whole, page), qPrintable(QString::number(page)));
}

void ReportLayoutTest::previewCountsThePagesWhileOpen()
{
    ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    // Long enough that the preview opens with most pages still to be counted.
    AnswerTable &table = answerOf(3000, ReportSelection::AllFiles);
    ReportRenderer whole(table, ReportSelection::AllFiles, runDate);
    QVERIFY(whole.paginate(a4()));
    const int pages = whole.pageCount();

    // As the report command opens it: only the first page laid out.
    ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
    QVERIFY(renderer.startPagination(a4()));
    ReportPreview preview(runtime, renderer, f->priv());
    auto *label = preview.findChild<QLabel *>("pageLabel");
    auto *next = preview.findChild<QPushButton *>("nextPageButton");
    // The next button works from the start, because page 2 is known to exist though it is not laid
    // out yet.
    QCOMPARE(label->text(), QStringLiteral("Page 1 of at least 2"));
    QVERIFY(next->isEnabled());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Nothing here asks for more pages. The check runs the event loop while it waits, and the open
    // preview does the rest from there.
    QTRY_VERIFY(renderer.isComplete());
    QCOMPARE(label->text(), QStringLiteral("Page 1 of %1").arg(pages));
    // The picture must match that of a preview which knew the total from the beginning, so nothing
    // drawn before the count was final may stay on screen.
    QCOMPARE(preview.pageView()->grab().toImage(),
             [&] {
                 ReportPreview shown(runtime, whole, f->priv());
                 return shown.pageView()->grab().toImage();
             }());

    // Going to the last page at once lays the rest out there and then.
    ReportRenderer again(table, ReportSelection::AllFiles, runDate);
    QVERIFY(again.startPagination(a4()));
    ReportPreview second(runtime, again, f->priv());
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QTest::keyClick(&second, Qt::Key_End, Qt::ControlModifier);
    // Checked without waiting: the key press itself must finish the layout, since the last page
    // cannot be found before it.
    QVERIFY(again.isComplete());
    QCOMPARE(second.pageView()->page(), pages - 1);
    QVERIFY(!second.findChild<QPushButton *>("nextPageButton")->isEnabled());
}

void ReportLayoutTest::pagesLaidOutWhileTheAnswerIsBuiltEqualTheWholeOnes_data()
{
    QTest::addColumn<ReportSelection>("selection");
    QTest::newRow("all files") << ReportSelection::AllFiles;
    QTest::newRow("new files") << ReportSelection::NewFiles;
}

void ReportLayoutTest::pagesLaidOutWhileTheAnswerIsBuiltEqualTheWholeOnes()
{
    // As the preview lays them out while the answer table is still filled:
    // never waiting for rows, and in the end the pages of one pass.
    QFETCH(ReportSelection, selection);
    QVERIFY(f->addCategory(source, "Games", "/pub/games"));
    for (int i = 0; i < 600; ++i)
        QVERIFY(f->addFile(source, "/pub/games", QDate(1995, 1, 1).addDays(i / 30),
                           QStringLiteral("game%1.zip").arg((i * 37) % 600, 3, 10, QLatin1Char('0')),
                           i % 4 ? 1 : 0, QStringLiteral("words to wrap ").repeated(1 + (i * 7) % 23)));
    std::vector<QImage> wholePages;
    qint64 wholeRows = 0;
    {
        AnswerTable table(f->catalogue());
        QCOMPARE(table.build(source, "Games", selection), AnswerTable::BuildResult::Built);
        ReportRenderer whole(table, selection, runDate);
        QVERIFY(whole.paginate(a4()));
        wholeRows = whole.rowCount();
        for (int page = 0; page < whole.pageCount(); ++page)
            wholePages.push_back(drawnPage(whole, page));
    }
    QVERIFY(wholePages.size() > 4);

    AnswerTable table(f->catalogue());
    table.setBatchRows(60);
    // The build waits after each batch until the pages are laid out as far as its rows go.
    std::mutex mutex;
    std::condition_variable changed;
    qint64 paused = 0, released = 0;
    table.setBatchDone([&](qint64 rows, const std::atomic<bool> &) {
        std::unique_lock lock(mutex);
        paused = rows;
        changed.notify_all();
        changed.wait(lock, [&] { return released >= rows; });
    });
    QCOMPARE(table.begin(source, "Games", selection), AnswerTable::BuildResult::Built);
    QVERIFY(table.open());
    ReportRenderer parts(table, selection, runDate);
    QVERIFY(parts.startPagination(a4()));
    // The heading's count: all files have it from the first page, the new
    // files once counted after their first rows.
    const bool allFiles = selection == ReportSelection::AllFiles;
    QCOMPARE(parts.isCountKnown(), allFiles);
    QCOMPARE(parts.rowCount(), allFiles ? wholeRows : 60); // "at least" the first batch
    int waits = 0;
    const QDeadlineTimer deadline(30000);
    while (!parts.isComplete() && !deadline.hasExpired()) {
        QVERIFY(parts.layOutMore(std::chrono::milliseconds(1000)));
        if (!parts.isAwaitingRows())
            continue;
        QVERIFY(!parts.isComplete());
        ++waits;
        // The next batch, or the end of the build after the last one.
        std::unique_lock lock(mutex);
        while (paused <= released && table.isBuilding())
            changed.wait_for(lock, std::chrono::milliseconds(1));
        released = paused;
        changed.notify_all();
    }
    QVERIFY(parts.isComplete());
    QVERIFY(waits > 1);
    QCOMPARE(table.finish(false), AnswerTable::BuildResult::Built);
    QCOMPARE(size_t(parts.pageCount()), wholePages.size());
    for (int page = 0; page < parts.pageCount(); ++page)
        QVERIFY2(drawnPage(parts, page) == wholePages[size_t(page)], qPrintable(QString::number(page)));
    QVERIFY(parts.isCountKnown());
    QCOMPARE(parts.rowCount(), wholeRows);
}

QTEST_MAIN(ReportLayoutTest)
#include "tst_reportlayout.moc"
