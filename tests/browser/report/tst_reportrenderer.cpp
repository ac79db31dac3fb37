/*
 * Checks the printed report, from wrapped lines to the finished PDF and the preview window. A test
 * typically fills a fresh fixture catalogue, builds an answer table from it, hands the table to a
 * renderer and judges the result from outside: page objects counted in the PDF bytes, text
 * extracted with pdftotext, or pixels of a painted page. Tests write, render or paginate before
 * they ask the renderer for its page count. Checks on extracted text come after the others,
 * because a missing pdftotext skips the rest of the test.
 */
#include "ReportFixture.h"

#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "browser/TextWrap.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString source = QStringLiteral("CICA/Windows");
// A fixed date, so the date expected in the page heading does not depend on the day the tests run.
const QDate runDate(2026, 12, 22);

// Pages as the PDF file itself declares them.
int pdfPages(const QString &file)
{
    QFile pdf(file);
    // The -1 can match no real page count, so an unreadable file fails the caller's comparison.
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead keeps out "/Type /Pages", the node of the page tree, which would otherwise add
    // to the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 turns each byte into one character, so binary streams in the file cannot upset the
    // decoding.
    return int(QString::fromLatin1(pdf.readAll()).count(page));
}

// The text of the PDF, or a null string when pdftotext is not installed.
QString pdfText(const QString &file, int page = 0)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Page numbers start at 1 here; the default 0 sets no range and gives the text of the whole
    // document. The same number as first and last page limits the output to that page.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The lone dash makes pdftotext write to standard output, which is read below.
    args << file << QStringLiteral("-");
    QProcess run;
    run.start(tool, args);
    // This text is not null, so a hung tool does not pass for a missing one: callers go on to
    // their checks instead of skipping.
    if (!run.waitForFinished(60000))
        return QStringLiteral("pdftotext did not finish");
    return QString::fromUtf8(run.readAllStandardOutput());
}

int bluePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only strong blue counts. White fails on red and green, black fails on blue, and a
            // half-blended edge such as (128, 128, 255) fails because 128 is not below 120.
            if (c.blue() > 180 && c.red() < 120 && c.green() < 120)
                ++count;
        }
    }
    return count;
}
} // namespace

// Qt Test runs the private slots as tests and calls init() before each of them, and again for each
// row of a _data table, so no test sees files added by another.
class ReportRendererTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void wrapsWithinTheWidth_data();
    void wrapsWithinTheWidth();
    void pagesFollowTheRows_data();
    void pagesFollowTheRows();
    void samePagesOnEveryResolution();
    void everyRowIsPrintedOnce_data();
    void everyRowIsPrintedOnce();
    void tallRowsStayWholeOnTheirPage();
    void pagesCarryHeadingsAndNumbers();
    void versionsOfOneFileShowTheNameOnce();
    void newRowsAreBlue();
    void hugeDescriptionStaysOnOnePage();
    void pdfFailuresSayWhatFailed_data();
    void pdfFailuresSayWhatFailed();
    void previewShowsAndTurnsPages();

private:
    AnswerTable &answerOf(int files, ReportSelection selection);
    std::unique_ptr<ReportFixture> f;
    // Declared after the fixture and therefore destroyed before it, the same order init() keeps.
    std::unique_ptr<AnswerTable> answer;
};

void ReportRendererTest::init()
{
    // The old table goes first, because it was built on the catalogue of the fixture replaced in
    // the next line.
    answer.reset();
    f = std::make_unique<ReportFixture>();
    QVERIFY(f->setUp());
    QVERIFY(f->addSource(source, QStringLiteral("CICA Windows Internet Site")));
}

AnswerTable &ReportRendererTest::answerOf(int files, ReportSelection selection)
{
    // The member owns the table and the caller gets a reference. Another call or the next init()
    // destroys the table, so a renderer made from it must not be used after that.
    answer = f->desktopAnswer(source, files, selection);
    return *answer;
}

void ReportRendererTest::wrapsWithinTheWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    // Line counts are given as a range, since the exact breaks depend on the font the platform
    // supplies.
    QTest::addColumn<int>("minLines");
    QTest::addColumn<int>("maxLines");

    QTest::newRow("fits") << "A desktop utility" << 300.0 << 1 << 1;
    // Empty text still gives one line, not an empty list.
    QTest::newRow("empty") << "" << 100.0 << 1 << 1;
    QTest::newRow("words wrap") << "Analog clock for the desktop with alarms and chimes, version 2.0"
                                << 80.0 << 3 << 8;
    // There is no blank to break at, so the word itself has to be split to stay within the width.
    QTest::newRow("one long word is broken") << QString(60, 'w') << 50.0 << 3 << 30;
    QTest::newRow("tabs and line ends") << "first\tsecond\nthird\r\nfourth" << 40.0 << 2 << 4;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Bücher über Übersetzung – 日本語のテキスト")
                               << 60.0 << 2 << 10;
}

void ReportRendererTest::wrapsWithinTheWidth()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(int, minLines);
    QFETCH(int, maxLines);
    QFont font;
    font.setPixelSize(9);
    // Without hinting the advances are not rounded to whole pixels for the screen, so widths are
    // compared as fractions.
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    // The limit of 100 lines lies well above the largest maxLines, 30, so nothing is cut off in
    // this first call.
    const QStringList lines = wrapText(text, metrics, width, 100);
    QVERIFY2(lines.size() >= minLines && lines.size() <= maxLines,
             qPrintable(lines.join(QLatin1Char('|'))));
    // The 0.01 allows for rounding in the floating-point sums, not for a line that is really too
    // wide.
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= width + 0.01, qPrintable(line));
    // Nothing is lost but the blanks.
    QString original = text;
    // Blanks are taken out of both sides because wrapping may drop them at a break or turn tabs
    // and line ends into something else. What remains must match character for character and in
    // order.
    original.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(lines.join(QString()).remove(QRegularExpression(QStringLiteral("\\s"))), original);

    // With fewer lines allowed, the last one says that text was left out.
    if (lines.size() > 1) {
        // Text that filled several lines cannot fit in one, so the single line must end in an
        // ellipsis (U+2026). Text of one line is left out above, as nothing would be cut from it.
        const QStringList cut = wrapText(text, metrics, width, 1);
        QCOMPARE(cut.size(), 1);
        QVERIFY(cut.first().endsWith(QChar(0x2026)));
    }
}

void ReportRendererTest::pagesFollowTheRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selection");
    QTest::newRow("one row") << 1 << int(ReportSelection::AllFiles);
    // For 40 rows the bounds checked below are (40 + 79) / 80 = 1 and (40 + 39) / 40 = 1, so
    // exactly one page is accepted. For 300 rows they are 4 and 8.
    QTest::newRow("a page full") << 40 << int(ReportSelection::AllFiles);
    QTest::newRow("300 all files") << 300 << int(ReportSelection::AllFiles);
    // The number is that of the files created. One in three is new, so 2700 files give the 900
    // rows in the name, on 12 to 23 pages.
    QTest::newRow("900 new files") << 2700 << int(ReportSelection::NewFiles);
}

void ReportRendererTest::pagesFollowTheRows()
{
    QFETCH(int, rows);
    QFETCH(int, selection);
    AnswerTable &table = answerOf(rows, ReportSelection(selection));
    ReportRenderer renderer(table, ReportSelection(selection), runDate);
    const QString pdf = f->path("report.pdf");
    QVERIFY2(renderer.writePdf(pdf, a4()), qPrintable(renderer.lastError()));
    // The division is exact for 2700. New files are those whose index divides by 3, so a count
    // that is no multiple of 3 would need rounding up: 400 files hold 134 new ones, not 133.
    const qint64 shown = selection == int(ReportSelection::NewFiles) ? rows / 3 : rows;
    QCOMPARE(renderer.rowCount(), shown);
    // The count the renderer reports is held against the page objects in the file, so a page
    // counted but not written, or written but not counted, shows up.
    QCOMPARE(pdfPages(pdf), renderer.pageCount());
    // One line a row on A4: between 40 and 80 rows a page.
    QVERIFY2(renderer.pageCount() >= (shown + 79) / 80 && renderer.pageCount() <= (shown + 39) / 40,
             qPrintable(QString::number(renderer.pageCount())));
}

void ReportRendererTest::samePagesOnEveryResolution()
{
    AnswerTable &table = answerOf(500, ReportSelection::AllFiles);
    QList<int> pages;
    // The same table goes through a fresh renderer for each resolution. If line breaks were
    // measured in device pixels, rounding at 72 dpi could move rows to other pages than at 1200
    // dpi.
    for (int dpi : {72, 300, 1200}) {
        ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
        QPdfWriter writer(f->path(QStringLiteral("dpi%1.pdf").arg(dpi)));
        // Resolution and layout are set before render(), which lays out the pages for the device
        // as it finds it.
        writer.setResolution(dpi);
        writer.setPageLayout(a4());
        QVERIFY(renderer.render(writer));
        pages << renderer.pageCount();
    }
    // The fourth count comes from paginate() alone, with no device to paint on. It must agree too,
    // or the preview would show other page numbers than the PDF.
    ReportRenderer preview(table, ReportSelection::AllFiles, runDate);
    QVERIFY(preview.paginate(a4()));
    pages << preview.pageCount();
    QCOMPARE(pages, QList<int>(4, pages.first()));
    // With a single page the four counts would agree whatever the layout did.
    QVERIFY(pages.first() > 1);
}

void ReportRendererTest::everyRowIsPrintedOnce_data()
{
    QTest::addColumn<int>("selection");
    QTest::newRow("all files") << int(ReportSelection::AllFiles);
    QTest::newRow("new files") << int(ReportSelection::NewFiles);
}

void ReportRendererTest::everyRowIsPrintedOnce()
{
    QFETCH(int, selection);
    AnswerTable &table = answerOf(400, ReportSelection(selection));
    ReportRenderer renderer(table, ReportSelection(selection), runDate);
    const QString pdf = f->path("report.pdf");
    QVERIFY(renderer.writePdf(pdf, a4()));
    // Several pages are needed, because rows get lost or doubled at page breaks.
    QVERIFY(renderer.pageCount() > 2);
    const QString text = pdfText(pdf);
    if (text.isNull())
        QSKIP("pdftotext is not installed");
    for (int i = 0; i < 400; ++i) {
        // Index 7 becomes file000007.zip, a name that is part of no other name, so counting it in
        // the text counts its row alone.
        const QString name = QStringLiteral("file%1.zip").arg(i, 6, 10, QLatin1Char('0'));
        const bool isNew = i % 3 == 0;
        // With only new files selected, file000399.zip is expected once (399 divides by 3) and
        // file000400 would be out of range, while file000133.zip must not appear at all.
        const int expected = selection == int(ReportSelection::AllFiles) || isNew ? 1 : 0;
        QVERIFY2(text.count(name) == expected, qPrintable(name));
    }
}

void ReportRendererTest::tallRowsStayWholeOnTheirPage()
{
    // Rows of one to eight lines: each page shows exactly the rows it was
    // given, every row whole, none twice and none left out.
    QVERIFY(f->addCategory(source, "Games", "/pub/games"));
    const int files = 150;
    for (int i = 0; i < files; ++i) {
        // The phrase is repeated 1 to 40 times: once for file 0, 36 times for file 5, and 3 times
        // for file 6, as 42 % 40 is 2. Since 7 and 40 share no factor, 40 files in a row take 40
        // different lengths, so page breaks meet rows of many heights.
        const QString words = QStringLiteral("many words to wrap ").repeated(1 + (i * 7) % 40);
        // Twenty files share a date, and dates rise with the index. The start and end markers
        // enclose the description, so finding both on one page shows that the row was not split.
        QVERIFY(f->addFile(source, "/pub/games", QDate(1995, 1, 1).addDays(i / 20),
                           QStringLiteral("tall%1.zip").arg(i, 3, 10, QLatin1Char('0')), 1,
                           QStringLiteral("start%1 ").arg(i) + words + QStringLiteral("end%1").arg(i)));
    }
    AnswerTable table(f->catalogue());
    QCOMPARE(table.build(source, "Games", ReportSelection::AllFiles), AnswerTable::BuildResult::Built);
    ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
    const QString pdf = f->path("report.pdf");
    QVERIFY(renderer.writePdf(pdf, a4()));
    QVERIFY(renderer.pageCount() > 3);
    QCOMPARE(pdfPages(pdf), renderer.pageCount());
    // Asked once before the loop, since a null text per page would look like a page without rows.
    if (pdfText(pdf).isNull())
        QSKIP("pdftotext is not installed");
    // Pages are numbered from 1, so 0 means that the row has not been found yet.
    QList<int> pageOf(files, 0);
    for (int page = 1; page <= renderer.pageCount(); ++page) {
        const QString text = pdfText(pdf, page);
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("tall%1.zip").arg(i, 3, 10, QLatin1Char('0'));
            const int count = int(text.count(name));
            QVERIFY2(count <= 1, qPrintable(name));
            if (count == 0)
                continue;
            // The count above catches a row doubled within a page; this catches one repeated on a
            // later page.
            QVERIFY2(pageOf[i] == 0, qPrintable(name + " on two pages"));
            pageOf[i] = page;
            // The blank after the number matters: without it start1 would be found in start10. The
            // word boundaries do the same for the end marker below.
            QVERIFY2(text.contains(QStringLiteral("start%1 ").arg(i)), qPrintable(name));
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\bend%1\\b").arg(i))),
                     qPrintable(name));
        }
    }
    QVERIFY2(!pageOf.contains(0), "a row is on no page");
    // Files were added in date and name order, so their pages may repeat but never go back.
    QVERIFY(std::is_sorted(pageOf.begin(), pageOf.end()));
}

void ReportRendererTest::pagesCarryHeadingsAndNumbers()
{
    AnswerTable &table = answerOf(300, ReportSelection::AllFiles);
    ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
    const QString pdf = f->path("report.pdf");
    QVERIFY(renderer.writePdf(pdf, a4()));
    const int pages = renderer.pageCount();
    // Three pages or more make page 2 an inner page, neither the first nor the last.
    QVERIFY(pages >= 3);
    const QString first = pdfText(pdf, 1);
    if (first.isNull())
        QSKIP("pdftotext is not installed");
    // Dates are formatted with the default locale, as the report must do for these pieces to be
    // found, so the test does not depend on the language of the machine.
    for (const QString &piece :
         {QStringLiteral("Desktop Utilities"), QStringLiteral("CICA Windows Internet Site"),
          QStringLiteral("All files"), QStringLiteral("300 files"),
          QStringLiteral("/pub/win3/desktop"), QStringLiteral("File Name"), QStringLiteral("Date"),
          QStringLiteral("Description"), QStringLiteral("New/Seen"),
          QLocale().toString(runDate, QLocale::LongFormat),
          QLocale().toString(QDate(1995, 1, 1), QLocale::LongFormat),
          QStringLiteral("Page 1 of %1").arg(pages)})
        QVERIFY2(first.contains(piece), qPrintable(piece));
    // The dates are groups of about 43 rows, so page 2 opens inside one.
    const QString second = pdfText(pdf, 2);
    QVERIFY(second.contains(QStringLiteral("(continued)")));
    QVERIFY(second.contains(QStringLiteral("Page 2 of %1").arg(pages)));
    QVERIFY(second.contains(QStringLiteral("File Name")));
    // One arg() call replaces both %1 marks, so a report of 7 pages must end with "Page 7 of 7".
    QVERIFY(pdfText(pdf, pages).contains(QStringLiteral("Page %1 of %1").arg(pages)));
}

void ReportRendererTest::versionsOfOneFileShowTheNameOnce()
{
    QVERIFY(f->addCategory(source, "Games", "/pub/games"));
    // Three rows with the same name, but with different dates and descriptions.
    for (int day = 1; day <= 3; ++day)
        QVERIFY(f->addFile(source, "/pub/games", {1995, 3, day}, "same.zip", 0,
                           QStringLiteral("Version %1").arg(day)));
    QVERIFY(f->addFile(source, "/pub/games", {1995, 3, 9}, "other.zip", 0, "Other"));
    AnswerTable table(f->catalogue());
    QCOMPARE(table.build(source, "Games", ReportSelection::NewFiles), AnswerTable::BuildResult::Built);
    ReportRenderer renderer(table, ReportSelection::NewFiles, runDate);
    const QString pdf = f->path("report.pdf");
    QVERIFY(renderer.writePdf(pdf, a4()));
    const QString text = pdfText(pdf);
    if (text.isNull())
        QSKIP("pdftotext is not installed");
    // The name is printed for the first version only, yet all three descriptions must be there.
    // The other file shows that a new name is printed again.
    QCOMPARE(text.count("same.zip"), 1);
    QCOMPARE(text.count("other.zip"), 1);
    for (int day = 1; day <= 3; ++day)
        QVERIFY(text.contains(QStringLiteral("Version %1").arg(day)));
}

void ReportRendererTest::newRowsAreBlue()
{
    QVERIFY(f->addCategory(source, "Games", "/pub/games"));
    QVERIFY(f->addFile(source, "/pub/games", {1995, 3, 1}, "old.zip", 1, "Seen before"));
    AnswerTable table(f->catalogue());
    // The table is built again on each call, so the second picture includes the file added in
    // between.
    auto blueOnFirstPage = [&] {
        table.build(source, "Games", ReportSelection::AllFiles);
        ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
        renderer.paginate(a4());
        // A4 is about 595 by 842 points. The image is twice that, and the painter's scale of 2
        // makes the page fill it.
        QImage image(1190, 1684, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, which could be counted as blue.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(2, 2);
        // Pages are indexed from 0 here, while the printed numbers start at 1.
        renderer.drawPage(painter, 0);
        painter.end();
        return bluePixels(image);
    };
    // With only a seen file nothing on the page may be blue, headings included. That makes any
    // blue found after adding the new file come from its row.
    QCOMPARE(blueOnFirstPage(), 0);
    QVERIFY(f->addFile(source, "/pub/games", {1995, 3, 2}, "new.zip", 0, "A new file"));
    QVERIFY(blueOnFirstPage() > 20);
}

void ReportRendererTest::hugeDescriptionStaysOnOnePage()
{
    QVERIFY(f->addCategory(source, "Games", "/pub/games"));
    QString words;
    // Far more words than a page can hold, and the file name of 300 letters is too long for its
    // column as well.
    for (int i = 0; i < 4000; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    QVERIFY(f->addFile(source, "/pub/games", {1995, 3, 1}, QString(300, 'n'), 0, words));
    QVERIFY(f->addFile(source, "/pub/games", {1995, 3, 2}, "after.zip", 0, "After it"));
    AnswerTable table(f->catalogue());
    table.build(source, "Games", ReportSelection::AllFiles);
    ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
    const QString pdf = f->path("report.pdf");
    QVERIFY(renderer.writePdf(pdf, a4()));
    // The oversized row is cut to fit one page, and the file after it opens the second. A third
    // page would mean that the row had run on.
    QCOMPARE(renderer.pageCount(), 2);
    const QString text = pdfText(pdf);
    if (text.isNull())
        QSKIP("pdftotext is not installed");
    QVERIFY(text.contains("word0 word1"));
    QVERIFY(text.contains(QChar(0x2026)));
    QVERIFY(!text.contains("word3999"));
    QVERIFY(text.contains("after.zip"));
}

void ReportRendererTest::pdfFailuresSayWhatFailed_data()
{
    using Failure = ReportRenderer::Failure;
    QTest::addColumn<QString>("file");
    // Side of a square page in points; 0 stands for A4.
    QTest::addColumn<qreal>("pageSize");
    QTest::addColumn<bool>("answerGone");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("error"); // "<pdf>" and "<priv>" stand for those folders
    QTest::newRow("no such folder") << "no-such-folder/report.pdf" << 0.0 << false
                                    << int(Failure::Output) << "<pdf> cannot be written.";
    QTest::newRow("page too small") << "report.pdf" << 100.0 << false << int(Failure::PageTooSmall)
                                    << "The page is too small for the report.";
    QTest::newRow("answer table gone") << "report.pdf" << 0.0 << true << int(Failure::AnswerTable)
                                       << "<priv>/TARNSET.DB: no such table: answer.TARNSET";
}

void ReportRendererTest::pdfFailuresSayWhatFailed()
{
    QFETCH(QString, file);
    QFETCH(qreal, pageSize);
    QFETCH(bool, answerGone);
    QFETCH(int, failure);
    QFETCH(QString, error);
    AnswerTable &table = answerOf(5, ReportSelection::AllFiles);
    // The table is dropped after it was built but before the renderer reads it, so the failure
    // arises while writing the report.
    if (answerGone)
        QVERIFY(table.remove());
    ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
    const QString pdf = f->path(file);
    // A side of 100 points less two margins of 10 leaves 80 by 80 points, too little for the
    // report.
    const QPageLayout layout = pageSize > 0
        ? QPageLayout(QPageSize(QSizeF(pageSize, pageSize), QPageSize::Point), QPageLayout::Portrait,
                      QMarginsF(10, 10, 10, 10), QPageLayout::Point)
        : a4();
    QVERIFY(!renderer.writePdf(pdf, layout));
    QCOMPARE(int(renderer.failure()), failure);
    // The real paths are known only once the fixture exists, so they are filled in here and not in
    // the data table.
    QCOMPARE(renderer.lastError(),
             QString(error).replace("<pdf>", pdf).replace("<priv>", f->priv()));
}

void ReportRendererTest::previewShowsAndTurnsPages()
{
    ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    AnswerTable &table = answerOf(300, ReportSelection::AllFiles);
    ReportRenderer renderer(table, ReportSelection::AllFiles, runDate);
    // Paginated first, so the page count is known before the window is made.
    QVERIFY(renderer.paginate(a4()));
    const int pages = renderer.pageCount();
    ReportPreview preview(runtime, renderer, f->priv());
    preview.show();
    // The clicks, keys and grabbed picture below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *label = preview.findChild<QLabel *>("pageLabel");
    auto *next = preview.findChild<QPushButton *>("nextPageButton");
    auto *previous = preview.findChild<QPushButton *>("previousPageButton");
    // findChild() gives null for a name it does not find, so the pointers are checked before they
    // are used.
    QVERIFY(label && next && previous && preview.findChild<QPushButton *>("printButton")
            && preview.findChild<QPushButton *>("savePdfButton"));
    QCOMPARE(label->text(), QStringLiteral("Page 1 of %1").arg(pages));
    QVERIFY(!previous->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("Page 2 of %1").arg(pages));
    QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
    // The view counts pages from 0, the label from 1: the last page is pages - 1.
    QCOMPARE(preview.pageView()->page(), pages - 1);
    QVERIFY(!next->isEnabled());
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.pageView()->page(), pages - 2);

    // The page on screen is the printed page: ink where the rows are.
    const QImage shown = preview.pageView()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            dark += qGray(shown.pixel(x, y)) < 100 ? 1 : 0;
    QVERIFY(dark > 200);

    const QString pdf = f->priv() + "/saved.pdf";
    QVERIFY(preview.saveAsPdf(pdf));
    // Saving lays the report out for a PDF while the window still shows it. The renderer must come
    // back with the same number of pages, or the view and its label would no longer fit.
    QCOMPARE(pdfPages(pdf), pages);
    QCOMPARE(renderer.pageCount(), pages);
    QVERIFY(preview.findChild<QLabel *>("messageLabel")->text().contains("saved.pdf"));

    // The expected message is registered before the save that raises it. The folder "none" was not
    // created, so the file cannot be opened for writing.
    scripted.dialogs.expectStop("Report Error", "Unable to save the report as " + f->priv()
                                    + "/none/x.pdf: " + f->priv() + "/none/x.pdf cannot be written.");
    QVERIFY(!preview.saveAsPdf(f->priv() + "/none/x.pdf"));
    scripted.dialogs.verifyDone();
}

QTEST_MAIN(ReportRendererTest)
#include "tst_reportrenderer.moc"
