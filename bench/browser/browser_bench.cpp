// The browser on a large catalogue: a source of 50,000 categories, one of
// which holds 1,000,000 files, beside a small source. Builds the catalogue
// once, written as an import writes it, then drives the real form on the
// offscreen platform, each run in a process of its own on a fresh copy of the
// catalogue. With --server the catalogue is built on a throwaway local
// PostgreSQL cluster instead, and each run takes back its one change.
//
// On the server the catalogue holds --files N files in all (10,000,000 by
// default): beside the two sources, 18 more of categories of 200 files.
//
//   browser_bench [--runs R] [--server [--no-vacuum] [--files N]] [directory]
//   browser_bench --run directory [server]        one run
//   browser_bench --reference directory [server]  a whole-category read and a count
//   browser_bench --add-new directory [server]    the run's one new file

#include "BenchRuns.h"

#include "browser/BrowserForm.h"
#include "browser/FileListModel.h"

#include "catalogue/CatalogueWriter.h"
#include "catalogue/FileList.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgTables.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"
#include "bench/common/ServerSettings.h"
#include "tests/support/pg/PgTestServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QEventLoop>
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

SourceRecord sourceRecord(const QString &name, const QString &description, const QString &host)
{
    SourceRecord s;
    s.sourceName = name;
    s.sourceDescription = description;
    s.internetAddress = host;
    return s;
}

// The rows of the catalogue, written as an import writes them.
bool fill(CatalogueStore &cat)
{
    std::printf("building the catalogue: %d categories, one of %d files ...\n", categories, bigFiles);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<CatalogueWriter> writer = cat.newWriter();
    if (!writer->begin())
        return false;
    bool ok = true;
    int handed = 0;
    // A commit every few tens of thousands of files, as the import's half seconds make them.
    const auto step = [&] {
        if (++handed % 1000 != 0)
            return;
        ok = ok && writer->endStep();
        if (handed % 50000 == 0)
            ok = ok && writer->commit() && writer->begin();
    };
    for (int c = 0; c < 3; ++c) {
        ok = ok && writer->putCategory({smallSource, QStringLiteral("Small %1").arg(c), QStringLiteral("/small/%1").arg(c), {}});
        FileRecord r = fileRecord(QStringLiteral("/small/%1").arg(c), 1, 10);
        r.sourceName = smallSource;
        ok = ok && writer->addFile(r);
        step();
    }
    for (int c = 0; c < categories && ok; ++c) {
        const QString path = categoryPath(c);
        ok = writer->putCategory({bigSource, categoryName(c), path, QStringLiteral("12/18/95 10:00")});
        const bool big = c == bigCategory;
        // The big category lacks the new file each run adds at its top.
        const int count = big ? bigFiles - 1 : otherFiles;
        for (int i = 0; i < count && ok; ++i) {
            const FileRecord r = fileRecord(path, i + 1, count + 1);
            ok = writer->addFile(r);
            // Every file of the big category has been seen again.
            if (big && ok)
                ok = writer->addFile(r);
            step();
        }
    }
    ok = ok && writer->endStep() && writer->finish(std::chrono::milliseconds(500));
    std::printf("built in %.1f s\n", timer.elapsed() / 1000.0);
    return ok;
}

bool build(const Aliases &aliases)
{
    TableFilesCatalogue cat(aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        if (!cat.create(t) || !cat.open(t))
            return false;
    SourceTable sources(cat);
    return sources.append(sourceRecord(smallSource, QStringLiteral("Small Source"), QStringLiteral("small.example")))
        && sources.append(sourceRecord(bigSource, QStringLiteral("Big Source"), QStringLiteral("big.example")))
        && fill(cat);
}

constexpr int otherSources = 18;
constexpr int otherCategoryFiles = 200;

// The other sources' files, made by the server itself: they are there for
// the size of the tables, and are not browsed.
bool fillOthers(pg::Connection &admin, PgSourceTable &sources, qint64 filesEach)
{
    if (filesEach <= 0)
        return true;
    std::printf("adding %d sources of %lld files each ...\n", otherSources, static_cast<long long>(filesEach));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    for (int s = 0; s < otherSources; ++s) {
        const QString name = QStringLiteral("Other/Source %1").arg(s, 2, 10, QLatin1Char('0'));
        if (!sources.append(sourceRecord(name, QStringLiteral("Other Source %1").arg(s, 2, 10, QLatin1Char('0')),
                                         QStringLiteral("other.example"))))
            return false;
        const qint64 categoriesEach = (filesEach + otherCategoryFiles - 1) / otherCategoryFiles;
        if (!admin.run("INSERT INTO \"CTGRY\" SELECT $1, 'Category ' || lpad(c::text, 5, '0'),"
                       " '/pub/other/c' || lpad(c::text, 5, '0'), '12/18/95 10:00'"
                       " FROM generate_series(0, $2::bigint - 1) AS c",
                       {name, categoriesEach})
            || !admin.run("INSERT INTO \"FILES\" SELECT $1, '/pub/other/c' || lpad((g / $3::int)::text, 5, '0'),"
                          " date '1990-01-01' + (g % 3650)::int, 'file' || lpad(g::text, 7, '0') || '.zip', 1,"
                          " 'A program of some sort, number ' || g FROM generate_series(0, $2::bigint - 1) AS g",
                          {name, filesEach, otherCategoryFiles}))
            return std::fprintf(stderr, "%s\n", qPrintable(admin.lastError())), false;
    }
    std::printf("added in %.1f s\n", timer.elapsed() / 1000.0);
    return true;
}

// The same on a server: the two sources in place of the delivered ones, then
// the rows, then what the server's autovacuum does by itself a minute or so
// later (the visibility map that lets a count read the key alone).
bool buildOnServer(const Aliases &aliases, pg::Connection &admin, bool vacuum, qint64 files)
{
    PgCatalogue cat(aliases, aliases.catalogueServer());
    for (Table t : {Table::Source, Table::Category, Table::Files})
        if (!cat.open(t))
            return std::fprintf(stderr, "%s\n", qPrintable(cat.lastError())), false;
    PgSourceTable sources(cat);
    if (!admin.run("DELETE FROM \"SOURCE\"")
        || !sources.append(sourceRecord(smallSource, QStringLiteral("Small Source"), QStringLiteral("small.example")))
        || !sources.append(sourceRecord(bigSource, QStringLiteral("Big Source"), QStringLiteral("big.example"))))
        return false;
    if (!fill(cat))
        return std::fprintf(stderr, "%s\n", qPrintable(cat.lastError())), false;
    const qint64 built = qint64(categories - 1) * otherFiles + (bigFiles - 1) + 3;
    if (!fillOthers(admin, sources, (files - built) / otherSources))
        return false;
    if (!admin.run(vacuum ? "VACUUM ANALYZE" : "ANALYZE \"SOURCE\", \"CTGRY\""))
        return false;
    const pg::Result total = admin.exec("SELECT count(*) FROM \"FILES\"");
    std::printf("%lld files in FILES\n", total.ok() ? static_cast<long long>(total.integer(0, 0)) : -1LL);
    return total.ok();
}

// A new file dated before all others: the big category's first row.
bool addNewFileAtTheTop(const Aliases &aliases)
{
    const std::unique_ptr<CatalogueStore> cat = openCatalogue(aliases);
    if (!cat->open(Table::Files))
        return false;
    FileRecord r = fileRecord(categoryPath(bigCategory), 0, bigFiles);
    r.date = QDate(1989, 12, 31);
    r.fileName = QStringLiteral("newest.zip");
    return cat->markOrAdd(r) == FileMark::Added;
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

// The longest gap between the ticks of a 5 ms timer: the longest the
// window's event loop was kept from running, a timed step included.
class LoopWatch {
public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.nsecsElapsed());
            since_.restart();
        });
        since_.start();
        timer_.start();
    }
    // Lets the loop run a while, so that what a step queued runs too.
    void pause()
    {
        QEventLoop loop;
        QTimer::singleShot(20, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Runs `work` (the benchmark's own setup) without counting it.
    template <typename Work>
    auto outside(Work work)
    {
        pause();
        const qint64 before = longest_;
        const auto result = work();
        since_.restart();
        longest_ = before;
        return result;
    }
    double stop() // ms
    {
        pause();
        timer_.stop();
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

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

int runOnce(const QString &directory, const QString &server)
{
    const QString run = directory + QStringLiteral("/run-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(run + QStringLiteral("/priv"));
    if (server.isEmpty() && !copyCatalogue(directory + QStringLiteral("/pristine"), run))
        return fail("cannot copy the catalogue");
    // The run's one change is taken back at its end: the table files are a
    // copy, the server's row is deleted.
    struct Cleanup {
        QString path;
        QString server;
        ~Cleanup()
        {
            QDir(path).removeRecursively();
            pg::Connection admin;
            if (!server.isEmpty() && admin.open(server))
                admin.run("DELETE FROM \"FILES\" WHERE \"File Name\" = 'newest.zip'");
        }
    } cleanup{run, server};
    Aliases aliases(run, run + QStringLiteral("/priv"));
    if (!server.isEmpty())
        aliases.setCatalogueServer(server);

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

    LoopWatch watch;
    std::vector<double> switches;
    for (int i = 0; i < 7; ++i) {
        sourceField->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        sourceField->setCurrentIndex(1);
        form.repaint();
        switches.push_back(t.nsecsElapsed() / 1e6);
        watch.pause();
        if (list->count() != categories)
            return fail("the big source does not list its categories");
    }
    report(QStringLiteral("switch"), "source switch to 50,000 categories, first one shown", switches);

    // The session's first click on the big category: its blocks are
    // checked against its rows before they are relied on.
    {
        QElapsedTimer t;
        t.start();
        clickItem(list, bigName);
        files->viewport()->repaint();
        report(QStringLiteral("first_click"), "first category click of the session, 1,000,000 files",
               {t.nsecsElapsed() / 1e6});
        watch.pause();
        if (files->currentIndex().row() != bigFiles - 2)
            return fail("the first click did not make the last row current");
    }

    std::vector<double> none;
    for (int i = 0; i < 5; ++i) {
        clickItem(list, bigName);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        none.push_back(t.nsecsElapsed() / 1e6);
        watch.pause();
        if (files->currentIndex().row() != bigFiles - 2)
            return fail("previousNew moved with no new file");
    }
    report(QStringLiteral("previous_none"), "previousNew from the last row, no new file in 999,999", none);

    // On the server the writer reads the category's rows first: that is
    // another program's memory, so another process adds the file.
    const bool added = watch.outside([&] {
        return server.isEmpty() ? addNewFileAtTheTop(aliases)
                                : QProcess::execute(QCoreApplication::applicationFilePath(),
                                                    {QStringLiteral("--add-new"), directory, server})
                == 0;
    });
    if (!added)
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
        watch.pause();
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
        watch.pause();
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
        watch.pause();
        const int top = files->rowAt(0);
        const QString shown = files->model()->index(top, 0).data().toString();
        const QString expected =
            top == 0 ? QStringLiteral("newest.zip") : fileRecord({}, top, bigFiles).fileName;
        if (bar->value() != place || top < 0 || shown != expected)
            return fail("the dragged-to rows are not the category's rows at that place");
    }
    bar->setSliderDown(false);
    report(QStringLiteral("drag"), "scroll bar dragged to 41 places, rows there painted", drags);
    const double longestBlock = watch.stop();
    std::printf("longest block of the event loop over these steps: %.1f ms\n", longestBlock);
    printFigure(QStringLiteral("block_ms"), longestBlock);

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
int reference(const QString &directory, const QString &server)
{
    Aliases aliases(directory + QStringLiteral("/pristine"), directory + QStringLiteral("/pristine"));
    if (!server.isEmpty())
        aliases.setCatalogueServer(server);
    const std::unique_ptr<CatalogueStore> cat = openCatalogue(aliases);
    if (!cat->open(Table::Files))
        return fail("cannot open FILES");
    const double before = residentMegabytes();
    QElapsedTimer t;
    t.start();
    const auto all = cat->filesOf(bigSource, categoryPath(bigCategory));
    const double readMs = t.nsecsElapsed() / 1e6;
    const double grown = residentMegabytes() - before;
    std::printf("whole big category read into memory: %.1f ms, +%.1f MB (%zu rows)\n", readMs, grown,
                all ? all->size() : 0);
    // The count a category click made before the table files kept their
    // blocks, and the count a server makes.
    t.restart();
    qint64 rows = -1;
    if (server.isEmpty()) {
        Statement count = static_cast<TableFilesCatalogue &>(*cat).database().prepare(
            "SELECT count(*) FROM files.FILES WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
        count.bind(1, bigSource).bind(2, categoryPath(bigCategory));
        rows = count.step() == SQLITE_ROW ? count.integer(0) : -1;
    } else {
        const std::unique_ptr<FileList> list = cat->newFileList();
        list->setCategory(bigSource, categoryPath(bigCategory));
        rows = list->count().value_or(-1);
    }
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
    if ((args.size() == 2 || args.size() == 3) && args[0] == u"--run")
        return runOnce(args[1], args.value(2));
    if ((args.size() == 2 || args.size() == 3) && args[0] == u"--reference")
        return reference(args[1], args.value(2));
    if (args.size() == 3 && args[0] == u"--add-new") {
        Aliases aliases(args[1], args[1]);
        aliases.setCatalogueServer(args[2]);
        return addNewFileAtTheTop(aliases) ? 0 : 1;
    }

    int runs = 3;
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    const bool onServer = args.removeAll(QStringLiteral("--server")) > 0;
    // The browser right after the import, before autovacuum has been by.
    const bool vacuum = args.removeAll(QStringLiteral("--no-vacuum")) == 0;
    qint64 files = 10000000;
    if (const qsizetype at = args.indexOf(QStringLiteral("--files")); at >= 0 && at + 1 < args.size()) {
        files = args[at + 1].toLongLong();
        args.remove(at, 2);
    }
    QTemporaryDir temporary;
    const QString directory = args.isEmpty() ? temporary.path() : args[0];
    const QString pristine = directory + QStringLiteral("/pristine");
    QDir(pristine).removeRecursively();
    QDir().mkpath(pristine);
    std::unique_ptr<pg::testing::PgTestServer> server;
    QString connection;
    if (onServer) {
        server = std::make_unique<pg::testing::PgTestServer>(true, bench::catalogueServerSettings());
        pg::Connection admin;
        if (!server->isRunning() || !admin.open(server->connectionString())) {
            std::fprintf(stderr, "%s%s\n", qPrintable(server->lastError()), qPrintable(admin.lastError()));
            return 1;
        }
        connection = server->connectionString();
        Aliases aliases(pristine, pristine);
        aliases.setCatalogueServer(connection);
        if (!buildOnServer(aliases, admin, vacuum, files))
            return fail("cannot build the catalogue on the server");
        std::printf("PostgreSQL %s on a local socket\n", qPrintable(pg::versionText(admin.serverVersion())));
    } else if (!build(Aliases(pristine, pristine))) {
        return fail("cannot build the catalogue");
    }

    QStringList runArgs{QStringLiteral("--run"), directory};
    QStringList referenceArgs{QStringLiteral("--reference"), directory};
    if (onServer) {
        runArgs << connection;
        referenceArgs << connection;
    }
    const auto figures = runSeparately(runArgs, runs);
    if (!figures)
        return fail(qPrintable(figures.error));
    const auto compared = runSeparately(referenceArgs, runs);
    if (!compared)
        return fail(qPrintable(compared.error));
    QDir(pristine).removeRecursively();

    std::printf("\nmin / median / max over %d runs (each run's median of its repetitions, or its worst)\n", runs);
    const Figures &f = *figures;
    const QString ms = QStringLiteral("ms");
    const QString mb = QStringLiteral("MB");
    printSummaryLine(f, QStringLiteral("switch_ms"), QStringLiteral("source switch, 50,000 categories"), ms, 1);
    printSummaryLine(f, QStringLiteral("switch_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("first_click_ms"), QStringLiteral("first click of the session, 1,000,000 files"), ms, 1);
    printSummaryLine(f, QStringLiteral("click_ms"), QStringLiteral("category click, 1,000,000 files, last row"), ms, 1);
    printSummaryLine(f, QStringLiteral("click_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_ms"), QStringLiteral("previousNew, no new file"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_ms"), QStringLiteral("previousNew, new file at the top"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("drag_ms"), QStringLiteral("scroll bar drag, 41 places"), ms, 1);
    printSummaryLine(f, QStringLiteral("drag_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("block_ms"), QStringLiteral("longest block of the event loop, switch to drag"), ms, 1);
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
