// The browser on a large catalogue: a source of 50,000 categories, one of
// which holds 1,000,000 files, beside a small source. Builds the catalogue
// once, written as an import writes it, then drives the real form on the
// offscreen platform, each run in a process of its own on a fresh copy of the
// catalogue. With --server the catalogue is built on a throwaway local
// PostgreSQL cluster instead, and each run takes back its one change.
// --files N --categories C make the big source C categories, the big one of
// N files (--files 10000000 --categories 1: one category of 10,000,000).
//
// On the server the catalogue holds --files N files in all (10,000,000 by
// default): beside the two sources, 18 more of categories of 200 files.
//
//   browser_bench [--runs R] [--files N --categories C] [--server [--no-vacuum]] [directory]
//   browser_bench [--files N --categories C] --run directory [server]        one run
//   browser_bench [--files N --categories C] --reference directory [server]  a whole-category read and a count
//   browser_bench --add-new directory [server]    the run's one new file

#include "BenchRuns.h"
#include "bench/common/LoopWatch.h"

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
#include <QLocale>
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
// The big source's shape: its categories, the big one's place and files.
int categories = 50000;
int bigCategory = 25000;
int bigFiles = 1000000;
constexpr int otherFiles = 20;
// Must stay below bigFiles, as the paging loop in runOnce ends only when the current row reaches
// it.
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
QString bigName = categoryName(bigCategory);

QByteArray thousands(qint64 n)
{
    return QLocale(QLocale::English).toString(n).toLatin1();
}
// "1,000,000 files"
QByteArray bigText()
{
    return thousands(bigFiles) + " files";
}

// Works on a copy, since report still needs the series in run order for its first value. The
// series must not be empty. An odd count gives the true middle, and the series here have 5, 7, 9
// or 41 values; an even one would give the upper of the two middle values.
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
    r.fileName = QStringLiteral("file%1.zip").arg(i, std::max(7, int(QByteArray::number(count).size())), 10,
                                                  QLatin1Char('0'));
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
    // Opens the catalogue a second time, beside the form that is showing it, so the row reaches
    // the form from outside as another program's change would.
    const std::unique_ptr<CatalogueStore> cat = openCatalogue(aliases);
    if (!cat->open(Table::Files))
        return false;
    // Number 0 is the one fill leaves out. The date is then moved to the day before the earliest
    // one fill can give, which puts the row ahead of all 999,999 others.
    FileRecord r = fileRecord(categoryPath(bigCategory), 0, bigFiles);
    r.date = QDate(1989, 12, 31);
    r.fileName = QStringLiteral("newest.zip");
    // Any mark but Added is a failure, since the series after this one count on exactly one new
    // file.
    return cat->markOrAdd(r) == FileMark::Added;
}

// Copies only the table files, not their logs. That is enough because SQLite folds the write-ahead
// log into the file when the last connection closes normally, so the source must not be open
// meanwhile.
bool copyCatalogue(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (Table t : {Table::Source, Table::Category, Table::Files}) {
        const QString name = tableFileName(t);
        // The empty suffix stands for the table file itself, which has to go because QFile::copy
        // does not overwrite. A log left from an earlier file must go too, or SQLite could take it
        // for the new file's.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(to + QLatin1Char('/') + name + suffix);
        if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name))
            return false;
    }
    return true;
}

// The name must be in the list. Scrolling comes before the rectangle is asked for, because a click
// outside the viewport would not hit the item. The search through up to 50,000 names is part of
// the time wherever this is called with the clock running, as in the click series.
void clickItem(QListWidget *list, const QString &name)
{
    QListWidgetItem *item = list->findItems(name, Qt::MatchExactly).value(0);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The returned 1 becomes the exit code, by which runSeparately in the parent knows that the run
// failed.
int fail(const char *what)
{
    std::fprintf(stderr, "browser_bench: %s\n", what);
    return 1;
}

// Median and worst of a series, printed and handed to the parent.
void report(const QString &key, const QByteArray &label, const std::vector<double> &ms)
{
    const double worst = *std::max_element(ms.begin(), ms.end());
    std::printf("%s: median %.1f ms, worst %.1f ms, first %.1f ms (%zu times)\n", label.constData(), median(ms),
                worst, ms.front(), ms.size());
    printFigure(key + QStringLiteral("_ms"), median(ms));
    printFigure(key + QStringLiteral("_worst_ms"), worst);
}

// The longest block of the event loop over a step's repetitions: each
// step's own time and whatever it left for the loop to do after it.
class Blocks {
public:
    void start() { watch_.start(); }
    void settled()
    {
        LoopWatch::settle(30);
        longest_ = std::max(longest_, watch_.stop());
    }
    void report(const QString &key, const QByteArray &label)
    {
        std::printf("%s: longest block of the event loop %.1f ms\n", label.constData(), longest_);
        printFigure(key + QStringLiteral("_block_ms"), longest_);
        longest_ = 0;
    }

private:
    LoopWatch watch_;
    double longest_ = 0;
};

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

    Blocks blocks;
    std::vector<double> switches;
    for (int i = 0; i < 7; ++i) {
        sourceField->setCurrentIndex(0);
        QCoreApplication::processEvents();
        blocks.start();
        QElapsedTimer t;
        t.start();
        sourceField->setCurrentIndex(1);
        form.repaint();
        switches.push_back(t.nsecsElapsed() / 1e6);
        blocks.settled();
        if (list->count() != categories)
            return fail("the big source does not list its categories");
    }
    const QByteArray switchLabel = "source switch to " + thousands(categories) + " categories, first one shown";
    report(QStringLiteral("switch"), switchLabel, switches);
    blocks.report(QStringLiteral("switch"), switchLabel);

    // The session's first click on the big category: its blocks are
    // checked against its rows before they are relied on.
    {
        blocks.start();
        QElapsedTimer t;
        t.start();
        clickItem(list, bigName);
        files->viewport()->repaint();
        const QByteArray label = "first category click of the session, " + bigText();
        report(QStringLiteral("first_click"), label, {t.nsecsElapsed() / 1e6});
        blocks.settled();
        blocks.report(QStringLiteral("first_click"), label);
        if (files->currentIndex().row() != bigFiles - 2)
            return fail("the first click did not make the last row current");
    }

    std::vector<double> none;
    for (int i = 0; i < 5; ++i) {
        clickItem(list, bigName);
        blocks.start();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        none.push_back(t.nsecsElapsed() / 1e6);
        blocks.settled();
        if (files->currentIndex().row() != bigFiles - 2)
            return fail("previousNew moved with no new file");
    }
    const QByteArray noneLabel = "previousNew from the last row, no new file in " + thousands(bigFiles - 1);
    report(QStringLiteral("previous_none"), noneLabel, none);
    blocks.report(QStringLiteral("previous_none"), noneLabel);

    // On the server the writer reads the category's rows first: that is
    // another program's memory, so another process adds the file.
    const bool added = [&] {
        return server.isEmpty() ? addNewFileAtTheTop(aliases)
                                : QProcess::execute(QCoreApplication::applicationFilePath(),
                                                    {QStringLiteral("--add-new"), directory, server})
                == 0;
    }();
    if (!added)
        return fail("cannot add the new file");

    std::vector<double> clicks;
    for (int i = 0; i < 9; ++i) {
        // From another category; with only one, from the first row of it
        // (a click reads a category afresh even when it is the current one),
        // but not before the first click: moving there would read a page,
        // and the list would notice the new file and count afresh then.
        if (categories > 1)
            clickItem(list, categoryName(bigCategory > 0 ? bigCategory - 1 : 1));
        else if (i > 0)
            files->setCurrentIndex(files->model()->index(0, 0));
        QCoreApplication::processEvents();
        blocks.start();
        QElapsedTimer t;
        t.start();
        clickItem(list, bigName);
        files->viewport()->repaint();
        clicks.push_back(t.nsecsElapsed() / 1e6);
        blocks.settled();
        if (files->currentIndex().row() != bigFiles - 1)
            return fail("the click did not make the last row current");
    }
    const QByteArray clickLabel = "category click, " + bigText() + ", last row current and painted";
    report(QStringLiteral("click"), clickLabel, clicks);
    blocks.report(QStringLiteral("click"), clickLabel);

    std::vector<double> backs;
    for (int i = 0; i < 5; ++i) {
        clickItem(list, bigName);
        blocks.start();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        backs.push_back(t.nsecsElapsed() / 1e6);
        blocks.settled();
        if (files->currentIndex().row() != 0)
            return fail("previousNew did not find the new file at the top");
    }
    const QByteArray topLabel = "previousNew from the last row to the only new file at the top";
    report(QStringLiteral("previous_top"), topLabel, backs);
    blocks.report(QStringLiteral("previous_top"), topLabel);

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
        blocks.start();
        QElapsedTimer t;
        t.start();
        bar->setSliderPosition(place);
        files->viewport()->repaint();
        drags.push_back(t.nsecsElapsed() / 1e6);
        blocks.settled();
        const int top = files->rowAt(0);
        const QString shown = files->model()->index(top, 0).data().toString();
        const QString expected =
            top == 0 ? QStringLiteral("newest.zip") : fileRecord({}, top, bigFiles).fileName;
        if (bar->value() != place || top < 0 || shown != expected)
            return fail("the dragged-to rows are not the category's rows at that place");
    }
    bar->setSliderDown(false);
    report(QStringLiteral("drag"), "scroll bar dragged to 41 places, rows there painted", drags);
    blocks.report(QStringLiteral("drag"), "scroll bar dragged to 41 places");

    // Memory while scrolling through many pages.
    clickItem(list, bigName);
    files->setCurrentIndex(files->model()->index(0, 0));
    files->setFocus();
    files->viewport()->repaint();
    const double rssBefore = residentMegabytes();
    QElapsedTimer scroll;
    scroll.start();
    int pages = 0;
    const int scrolled = std::min(scrolledRows, bigFiles - 1);
    while (files->currentIndex().row() < scrolled) {
        QTest::keyClick(files, Qt::Key_PageDown);
        files->viewport()->repaint();
        ++pages;
    }
    const double rssAfter = residentMegabytes();
    std::printf("scrolling %d pages over %d rows: %.2f ms a page, memory %.1f MB before, %.1f MB after\n",
                pages, scrolled, double(scroll.elapsed()) / pages, rssBefore, rssAfter);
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
    QElapsedTimer t;
    // Past 1,000,000 files the whole category would take gigabytes.
    if (bigFiles <= 1000000) {
        const double before = residentMegabytes();
        t.start();
        const auto all = cat->filesOf(bigSource, categoryPath(bigCategory));
        const double readMs = t.nsecsElapsed() / 1e6;
        const double grown = residentMegabytes() - before;
        std::printf("whole big category read into memory: %.1f ms, +%.1f MB (%zu rows)\n", readMs, grown,
                    all ? all->size() : 0);
        printFigure(QStringLiteral("read_all_ms"), readMs);
        printFigure(QStringLiteral("read_all_mb"), grown);
    }
    // The count a category click made before the table files kept their
    // blocks, and the count a server makes.
    t.start();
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
    // The shape, wherever it is given; the runs are handed it again.
    QStringList shapeArgs;
    for (qsizetype i = 0; i + 1 < args.size();) {
        if (args[i] != u"--files" && args[i] != u"--categories") {
            ++i;
            continue;
        }
        const int value = args[i + 1].toInt();
        if (value < 1)
            return fail("--files and --categories take a number of 1 or more");
        (args[i] == u"--files" ? bigFiles : categories) = value;
        shapeArgs << args.mid(i, 2);
        args.remove(i, 2);
        bigCategory = categories / 2;
        bigName = categoryName(bigCategory);
    }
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

    QStringList runArgs = shapeArgs + QStringList{QStringLiteral("--run"), directory};
    QStringList referenceArgs = shapeArgs + QStringList{QStringLiteral("--reference"), directory};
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
    const QString big = QString::fromLatin1(bigText());
    const QString block = QStringLiteral("  longest block of the event loop");
    printSummaryLine(f, QStringLiteral("switch_ms"),
                     QStringLiteral("source switch, %1 categories").arg(QString::fromLatin1(thousands(categories))),
                     ms, 1);
    printSummaryLine(f, QStringLiteral("switch_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("switch_block_ms"), block, ms, 1);
    printSummaryLine(f, QStringLiteral("first_click_ms"), QStringLiteral("first click of the session, %1").arg(big), ms, 1);
    printSummaryLine(f, QStringLiteral("first_click_block_ms"), block, ms, 1);
    printSummaryLine(f, QStringLiteral("click_ms"), QStringLiteral("category click, %1, last row").arg(big), ms, 1);
    printSummaryLine(f, QStringLiteral("click_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("click_block_ms"), block, ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_ms"), QStringLiteral("previousNew, no new file"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_none_block_ms"), block, ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_ms"), QStringLiteral("previousNew, new file at the top"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("previous_top_block_ms"), block, ms, 1);
    printSummaryLine(f, QStringLiteral("drag_ms"), QStringLiteral("scroll bar drag, 41 places"), ms, 1);
    printSummaryLine(f, QStringLiteral("drag_worst_ms"), QStringLiteral("  worst of a run"), ms, 1);
    printSummaryLine(f, QStringLiteral("drag_block_ms"), block, ms, 1);
    printSummaryLine(f, QStringLiteral("page_ms"),
                     QStringLiteral("page down, %1 rows")
                         .arg(QString::fromLatin1(thousands(std::min(scrolledRows, bigFiles - 1)))),
                     ms, 2);
    printSummaryLine(f, QStringLiteral("scroll_growth_mb"), QStringLiteral("  memory grown while scrolling"), mb, 1);
    printSummaryLine(f, QStringLiteral("rss_start_mb"), QStringLiteral("browser memory at start"), mb, 1);
    printSummaryLine(f, QStringLiteral("rss_end_mb"), QStringLiteral("browser memory at the end"), mb, 1);
    printSummaryLine(f, QStringLiteral("peak_mb"), QStringLiteral("browser process peak"), mb, 1);
    const Figures &r = *compared;
    std::printf("for comparison, in processes of their own:\n");
    printSummaryLine(r, QStringLiteral("read_all_ms"),
                     QStringLiteral("whole %1-file category read").arg(QString::fromLatin1(thousands(bigFiles))), ms, 1);
    printSummaryLine(r, QStringLiteral("read_all_mb"), QStringLiteral("  memory it took"), mb, 1);
    printSummaryLine(r, QStringLiteral("count_ms"), QStringLiteral("count by key range"), ms, 1);
    return 0;
}
