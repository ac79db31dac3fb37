// The browser on a large catalogue: a source of 50,000 categories, one of
// which holds 1,000,000 files, beside a small source. Builds the catalogue
// once, then drives the real form on the offscreen platform, each run in a
// process of its own on a fresh copy of the catalogue.
//
//   browser_bench [--runs R] [directory]     R runs (default 3), then min/median/max
//   browser_bench --run directory            one run on directory/pristine
//   browser_bench --reference directory      a whole-category read and a count, for comparison

#include "BenchRuns.h"

#include "browser/BrowserForm.h"
#include "browser/FileListModel.h"

#include "catalogue/CategoryTable.h"
#include "catalogue/FileListQuery.h"
#include "catalogue/FileTable.h"
#include "catalogue/SourceTable.h"
#include "catalogue/Transaction.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {
constexpr int categories = 50000;
constexpr int bigCategory = 25000;
constexpr int bigFiles = 1000000;
constexpr int otherFiles = 20;
constexpr int scrolledRows = 200000; // scrolled through page by page
const QString bigSource = QStringLiteral("Big/Source");
const QString smallSource = QStringLiteral("Small/Source");

QString categoryName(int c)
{
    return QStringLiteral("Category %1").arg(c, 5, 10, QLatin1Char('0'));
}
QString categoryPath(int c)
{
    return QStringLiteral("/pub/win3/c%1").arg(c, 5, 10, QLatin1Char('0'));
}
const QString bigName = categoryName(bigCategory);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

FileRecord fileRecord(const QString &path, int i, int count)
{
    FileRecord r;
    r.sourceName = bigSource;
    r.pathName = path;
    // Dates rise with the name, so rows arrive in key order.
    r.date = QDate(1990, 1, 1).addDays(qint64(i) * 3650 / count);
    r.fileName = QStringLiteral("file%1.zip").arg(i, 7, 10, QLatin1Char('0'));
    r.description = QStringLiteral("A program of some sort, number %1").arg(i);
    return r;
}

bool build(const Aliases &aliases)
{
    Catalogue cat(aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        if (!cat.create(t) || !cat.open(t))
            return false;
    SourceTable sources(cat);
    SourceRecord s;
    s.sourceName = smallSource;
    s.sourceDescription = QStringLiteral("Small Source");
    s.internetAddress = QStringLiteral("small.example");
    sources.append(s);
    s.sourceName = bigSource;
    s.sourceDescription = QStringLiteral("Big Source");
    s.internetAddress = QStringLiteral("big.example");
    sources.append(s);
    std::printf("building the catalogue: %d categories, one of %d files ...\n", categories, bigFiles);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    CategoryTable ctgry(cat);
    FileTable files(cat);
    std::optional<Transaction> transaction(std::in_place, cat);
    for (int c = 0; c < 3; ++c) {
        ctgry.put({smallSource, QStringLiteral("Small %1").arg(c), QStringLiteral("/small/%1").arg(c), {}});
        FileRecord r = fileRecord(QStringLiteral("/small/%1").arg(c), 1, 10);
        r.sourceName = smallSource;
        files.markOrAdd(r);
    }
    for (int c = 0; c < categories; ++c) {
        const QString path = categoryPath(c);
        ctgry.put({bigSource, categoryName(c), path, QStringLiteral("12/18/95 10:00")});
        const bool big = c == bigCategory;
        // The big category lacks the new file each run adds at its top.
        const int count = big ? bigFiles - 1 : otherFiles;
        for (int i = 0; i < count; ++i) {
            const FileRecord r = fileRecord(path, i + 1, count + 1);
            files.markOrAdd(r);
            // Every file of the big category has been seen again.
            if (big)
                files.markOrAdd(r);
            if (i % 100000 == 99999) {
                transaction->commit();
                transaction.emplace(cat);
            }
        }
        if (c % 5000 == 4999) {
            transaction->commit();
            transaction.emplace(cat);
        }
    }
    const bool ok = transaction->commit();
    std::printf("built in %.1f s\n", timer.elapsed() / 1000.0);
    return ok;
}

// A new file dated before all others: the big category's first row.
bool addNewFileAtTheTop(const Aliases &aliases)
{
    Catalogue cat(aliases);
    if (!cat.open(Table::Files))
        return false;
    FileRecord r = fileRecord(categoryPath(bigCategory), 0, bigFiles);
    r.date = QDate(1989, 12, 31);
    r.fileName = QStringLiteral("newest.zip");
    return FileTable(cat).markOrAdd(r) == FileTable::Mark::Added;
}

bool copyCatalogue(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (Table t : {Table::Source, Table::Category, Table::Files}) {
        const QString name = tableFileName(t);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(to + QLatin1Char('/') + name + suffix);
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

void clickItem(QListWidget *list, const QString &name)
{
    QListWidgetItem *item = list->findItems(name, Qt::MatchExactly).value(0);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

int fail(const char *what)
{
    std::fprintf(stderr, "browser_bench: %s\n", what);
    return 1;
}

// Median and worst of a series, printed and handed to the parent.
void report(const QString &key, const char *label, const std::vector<double> &ms)
{
    const double worst = *std::max_element(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms, worst %.1f ms, first %.1f ms (%zu times)\n", label, median(ms),
                worst, ms.front(), ms.size());
    printFigure(key + QStringLiteral("_ms"), median(ms));
    printFigure(key + QStringLiteral("_worst_ms"), worst);
}

int runOnce(const QString &directory)
{
    const QString run = directory + QStringLiteral("/run-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(run + QStringLiteral("/priv"));
    if (!copyCatalogue(directory + QStringLiteral("/pristine"), run))
        return fail("cannot copy the catalogue");
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{run};
    const Aliases aliases(run, run + QStringLiteral("/priv"));

    testing::ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    Configuration config;
    config.aliases = aliases;
    writeViewINI(aliases.settingsFile(), QStringLiteral("View"), smallSource, QStringLiteral("Small Source"));
    const double rssStart = residentMegabytes();
    BrowserForm form(runtime, config);
    if (!form.openBrowser())
        return fail("the browser did not open");
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return fail("the browser window was not shown");
    auto *sourceField = form.findChild<QComboBox *>(QStringLiteral("theSourceDescription"));
    auto *list = form.findChild<QListWidget *>(QStringLiteral("Category_List"));
    auto *files = form.findChild<QTableView *>(QStringLiteral("FILES"));
    auto *previousNew = form.findChild<QToolButton *>(QStringLiteral("previousNew"));

    std::vector<double> switches;
    for (int i = 0; i < 7; ++i) {
        sourceField->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        sourceField->setCurrentIndex(1);
        form.repaint();
        switches.push_back(t.nsecsElapsed() / 1e6);
        if (list->count() != categories)
            return fail("the big source does not list its categories");
    }
    report(QStringLiteral("switch"), "source switch to 50,000 categories, first one shown", switches);

    std::vector<double> none;
    for (int i = 0; i < 5; ++i) {
        clickItem(list, bigName);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        none.push_back(t.nsecsElapsed() / 1e6);
        if (files->currentIndex().row() != bigFiles - 2)
            return fail("previousNew moved with no new file");
    }
    report(QStringLiteral("previous_none"), "previousNew from the last row, no new file in 999,999", none);

    if (!addNewFileAtTheTop(aliases))
        return fail("cannot add the new file");

    std::vector<double> clicks;
    for (int i = 0; i < 9; ++i) {
        clickItem(list, categoryName(bigCategory - 1));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        clickItem(list, bigName);
        files->viewport()->repaint();
        clicks.push_back(t.nsecsElapsed() / 1e6);
        if (files->currentIndex().row() != bigFiles - 1)
            return fail("the click did not make the last row current");
    }
    report(QStringLiteral("click"), "category click, 1,000,000 files, last row current and painted", clicks);

    std::vector<double> backs;
    for (int i = 0; i < 5; ++i) {
        clickItem(list, bigName);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        backs.push_back(t.nsecsElapsed() / 1e6);
        if (files->currentIndex().row() != 0)
            return fail("previousNew did not find the new file at the top");
    }
    report(QStringLiteral("previous_top"), "previousNew from the last row to the only new file at the top", backs);

    // The scroll bar dragged to places all over the category, as its
    // handle would be: each value set, the rows it shows painted.
    clickItem(list, bigName);
    QScrollBar *bar = files->verticalScrollBar();
    std::vector<int> places;
    for (int k = 0; k <= 20; ++k)
        places.push_back(int(qint64(bar->maximum()) * k / 20));
    std::mt19937 rng(1995);
    for (int k = 0; k < 20; ++k)
        places.push_back(std::uniform_int_distribution<int>(0, bar->maximum())(rng));
    std::shuffle(places.begin(), places.end(), rng);
    std::vector<double> drags;
    bar->setSliderDown(true);
    for (int place : places) {
        QElapsedTimer t;
        t.start();
        bar->setSliderPosition(place);
        files->viewport()->repaint();
        drags.push_back(t.nsecsElapsed() / 1e6);
        const int top = files->rowAt(0);
        const QString shown = files->model()->index(top, 0).data().toString();
        const QString expected =
            top == 0 ? QStringLiteral("newest.zip") : fileRecord({}, top, bigFiles).fileName;
        if (bar->value() != place || top < 0 || shown != expected)
            return fail("the dragged-to rows are not the category's rows at that place");
    }
    bar->setSliderDown(false);
    report(QStringLiteral("drag"), "scroll bar dragged to 41 places, rows there painted", drags);

    // Memory while scrolling through many pages.
    clickItem(list, bigName);
    files->setCurrentIndex(files->model()->index(0, 0));
    files->setFocus();
    files->viewport()->repaint();
    const double rssBefore = residentMegabytes();
    QElapsedTimer scroll;
    scroll.start();
    int pages = 0;
    while (files->currentIndex().row() < scrolledRows) {
        QTest::keyClick(files, Qt::Key_PageDown);
        files->viewport()->repaint();
        ++pages;
    }
    const double rssAfter = residentMegabytes();
    std::printf("scrolling %d pages over %d rows: %.2f ms a page, memory %.1f MB before, %.1f MB after\n",
                pages, scrolledRows, double(scroll.elapsed()) / pages, rssBefore, rssAfter);
    printFigure(QStringLiteral("page_ms"), double(scroll.nsecsElapsed()) / 1e6 / pages);
    printFigure(QStringLiteral("scroll_growth_mb"), rssAfter - rssBefore);

    std::printf("memory of the browser: %.1f MB at start, %.1f MB at the end, peak %.1f MB\n", rssStart,
                residentMegabytes(), peakMegabytes());
    printFigure(QStringLiteral("rss_start_mb"), rssStart);
    printFigure(QStringLiteral("rss_end_mb"), residentMegabytes());
    printFigure(QStringLiteral("peak_mb"), peakMegabytes());
    form.accept();
    return 0;
}

// What a model that loads a whole category would cost, and the count that a
// category click made before the file list kept its counts.
int reference(const QString &directory)
{
    Catalogue cat(Aliases(directory + QStringLiteral("/pristine"), directory + QStringLiteral("/pristine")));
    if (!cat.open(Table::Files))
        return fail("cannot open FILES.DB");
    const double before = residentMegabytes();
    QElapsedTimer t;
    t.start();
    const auto all = FileTable(cat).ofCategory(bigSource, categoryPath(bigCategory));
    const double readMs = t.nsecsElapsed() / 1e6;
    const double grown = residentMegabytes() - before;
    std::printf("whole big category read into memory: %.1f ms, +%.1f MB (%zu rows)\n", readMs, grown,
                all ? all->size() : 0);
    t.restart();
    Statement count = cat.database().prepare(
        "SELECT count(*) FROM files.FILES WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
    count.bind(1, bigSource).bind(2, categoryPath(bigCategory));
    const qint64 rows = count.step() == SQLITE_ROW ? count.integer(0) : -1;
    const double countMs = t.nsecsElapsed() / 1e6;
    std::printf("count by key range: %.1f ms (%lld rows)\n", countMs, static_cast<long long>(rows));
    printFigure(QStringLiteral("read_all_ms"), readMs);
    printFigure(QStringLiteral("read_all_mb"), grown);
    printFigure(QStringLiteral("count_ms"), countMs);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == u"--run")
        return runOnce(args[1]);
    if (args.size() == 2 && args[0] == u"--reference")
        return reference(args[1]);

    int runs = 3;
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    QTemporaryDir temporary;
    const QString directory = args.isEmpty() ? temporary.path() : args[0];
    const QString pristine = directory + QStringLiteral("/pristine");
    QDir(pristine).removeRecursively();
    QDir().mkpath(pristine);
    if (!build(Aliases(pristine, pristine)))
        return fail("cannot build the catalogue");

    QString error;
    const auto figures = runSeparately({QStringLiteral("--run"), directory}, runs, &error);
    if (!figures)
        return fail(qPrintable(error));
    const auto compared = runSeparately({QStringLiteral("--reference"), directory}, runs, &error);
    if (!compared)
        return fail(qPrintable(error));
    QDir(pristine).removeRecursively();

    std::printf("\nmin / median / max over %d runs (each run's median of its repetitions, or its worst)\n", runs);
    const Figures &f = *figures;
    const QString ms = QStringLiteral("ms");
    const QString mb = QStringLiteral("MB");
    printSummaryLine(f, QStringLiteral("switch_ms"), QStringLiteral("source switch, 50,000 categories"), ms, 1);
    printSummaryLine(f, QStringLiteral("switch_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("click_ms"), QStringLiteral("category click, 1,000,000 files, last row"), ms, 1);
    printSummaryLine(f, QStringLiteral("click_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_ms"), QStringLiteral("previousNew, no new file"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_ms"), QStringLiteral("previousNew, new file at the top"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("drag_ms"), QStringLiteral("scroll bar drag, 41 places"), ms, 1);
    printSummaryLine(f, QStringLiteral("drag_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("page_ms"), QStringLiteral("page down, 200,000 rows"), ms, 2);
    printSummaryLine(f, QStringLiteral("scroll_growth_mb"), QStringLiteral("  memory grown while scrolling"), mb, 1);
    printSummaryLine(f, QStringLiteral("rss_start_mb"), QStringLiteral("browser memory at start"), mb, 1);
    printSummaryLine(f, QStringLiteral("rss_end_mb"), QStringLiteral("browser memory at the end"), mb, 1);
    printSummaryLine(f, QStringLiteral("peak_mb"), QStringLiteral("browser process peak"), mb, 1);
    const Figures &r = *compared;
    std::printf("for comparison, in processes of their own:\n");
    printSummaryLine(r, QStringLiteral("read_all_ms"), QStringLiteral("whole 1,000,000-file category read"), ms, 1);
    printSummaryLine(r, QStringLiteral("read_all_mb"), QStringLiteral("  memory it took"), mb, 1);
    printSummaryLine(r, QStringLiteral("count_ms"), QStringLiteral("count by key range"), ms, 1);
    return 0;
}
