// The browser on a large catalogue: 1,000,000 files in 5,000 categories, one
// of them holding 200,000. Builds the catalogue once in the given directory
// (or a temporary one), then drives the real form on the offscreen platform.
// With --server the catalogue is built on a throwaway local PostgreSQL
// cluster instead, anew each time.
//
//   browser_bench [--server [--no-vacuum]] [directory]

#include "browser/BrowserForm.h"
#include "browser/FileListModel.h"

#include "catalogue/CatalogueWriter.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/FileList.h"
#include "catalogue/FileTable.h"
#include "catalogue/SourceTable.h"
#include "catalogue/Transaction.h"
#include "catalogue/pg/PgCatalogue.h"
#include "catalogue/pg/PgTables.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"
#include "tests/support/pg/PgTestServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace tarnwick;

namespace {
constexpr int categories = 5000;
constexpr int bigFiles = 200000;
constexpr int otherFiles = 160;
// With the three files of the small source and the big category's new file
// added during the run, the catalogue holds 1,000,000 files.
constexpr int firstFiles = 2 * otherFiles - 3;
constexpr int builtFiles = 1000000 - 1;
const QString bigSource = QStringLiteral("Big/Source");
const QString smallSource = QStringLiteral("Small/Source");
const QString bigName = QStringLiteral("Category 02500");

QString categoryName(int c)
{
    return QStringLiteral("Category %1").arg(c, 5, 10, QLatin1Char('0'));
}
QString categoryPath(int c)
{
    return QStringLiteral("/pub/win3/c%1").arg(c, 5, 10, QLatin1Char('0'));
}

double rssMegabytes(const char *field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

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
    const std::unique_ptr<CatalogueWriter> writer = cat.newWriter();
    if (!writer->begin())
        return false;
    bool ok = true;
    int handed = 0;
    // A commit every few thousand files, as the import's half seconds make them.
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
        const bool big = categoryName(c) == bigName;
        const int count = big ? bigFiles - 1 : c == 0 ? firstFiles : otherFiles;
        for (int i = 0; i < count && ok; ++i) {
            const FileRecord r = fileRecord(path, i, count);
            ok = writer->addFile(r);
            // Every file of the big category has been seen again.
            if (big && ok)
                ok = writer->addFile(r);
            step();
        }
    }
    ok = ok && writer->endStep() && writer->commit();
    if (ok)
        writer->importEnded();
    return ok;
}

bool build(const Aliases &aliases)
{
    Catalogue cat(aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        if (!cat.create(t) || !cat.open(t))
            return false;
    SourceTable sources(cat);
    if (!sources.all() || sources.all()->empty()) {
        sources.append(sourceRecord(smallSource, QStringLiteral("Small Source"), QStringLiteral("small.example")));
        sources.append(sourceRecord(bigSource, QStringLiteral("Big Source"), QStringLiteral("big.example")));
    }
    if (FileTable(cat).count().value_or(0) == builtFiles)
        return true;
    std::printf("building the catalogue (once) ...\n");
    QElapsedTimer timer;
    timer.start();
    const bool filled = fill(cat);
    std::printf("built in %.1f s\n", timer.elapsed() / 1000.0);
    return filled && FileTable(cat).count().value_or(0) == builtFiles;
}

// The same on a server: the two sources in place of the delivered ones, then
// the rows, then what the server's autovacuum does by itself a minute or so
// later (the visibility map that lets a count read the key alone).
bool buildOnServer(const Aliases &aliases, pg::Connection &admin, bool vacuum)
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
    std::printf("building the catalogue on the server ...\n");
    QElapsedTimer timer;
    timer.start();
    if (!fill(cat))
        return std::fprintf(stderr, "%s\n", qPrintable(cat.lastError())), false;
    if (vacuum && !admin.run("VACUUM ANALYZE"))
        return false;
    std::printf("built in %.1f s\n", timer.elapsed() / 1000.0);
    return cat.fileCount().value_or(0) == builtFiles;
}

// A new file dated before all others: the big category's first row.
void addNewFileAtTheTop(const Aliases &aliases)
{
    const std::unique_ptr<CatalogueStore> cat = openCatalogue(aliases);
    cat->open(Table::Files);
    FileRecord r = fileRecord(categoryPath(2500), 0, bigFiles);
    r.date = QDate(1989, 12, 31);
    r.fileName = QStringLiteral("newest.zip");
    cat->markOrAdd(r);
}

// Each run works on a copy, so the run's own change never reaches the next.
bool copyCatalogue(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (Table t : {Table::Source, Table::Category, Table::Files}) {
        const QString name = tableFileName(t);
        QFile::remove(to + QLatin1Char('/') + name);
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
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool onServer = args.removeAll(QStringLiteral("--server")) > 0;
    // The browser right after the import, before autovacuum has been by.
    const bool vacuum = args.removeAll(QStringLiteral("--no-vacuum")) == 0;
    QTemporaryDir temporary;
    const QString directory = !args.isEmpty() ? args.front() : temporary.path();
    std::unique_ptr<pg::testing::PgTestServer> server;
    pg::Connection admin;
    Aliases aliases;
    if (onServer) {
        const QString run = directory + QStringLiteral("/server");
        QDir().mkpath(run + QStringLiteral("/priv"));
        server = std::make_unique<pg::testing::PgTestServer>(true);
        if (!server->isRunning() || !admin.open(server->connectionString())) {
            std::fprintf(stderr, "%s%s\n", qPrintable(server->errorText()), qPrintable(admin.lastError()));
            return 1;
        }
        aliases = Aliases(run, run + QStringLiteral("/priv"));
        aliases.setCatalogueServer(server->connectionString());
        if (!buildOnServer(aliases, admin, vacuum)) {
            std::fprintf(stderr, "cannot build the catalogue on the server: %s\n", qPrintable(admin.lastError()));
            return 1;
        }
        std::printf("PostgreSQL %s on a local socket\n", qPrintable(pg::versionText(admin.serverVersion())));
    } else {
        const QString pristine = directory + QStringLiteral("/pristine");
        QDir().mkpath(pristine);
        if (!build(Aliases(pristine, pristine))) {
            std::fprintf(stderr, "cannot build the catalogue in %s\n", qPrintable(pristine));
            return 1;
        }
        const QString run = directory + QStringLiteral("/run");
        QDir().mkpath(run + QStringLiteral("/priv"));
        if (!copyCatalogue(pristine, run)) {
            std::fprintf(stderr, "cannot copy the catalogue to %s\n", qPrintable(run));
            return 1;
        }
        aliases = Aliases(run, run + QStringLiteral("/priv"));
    }

    // A model that reads a whole category, for comparison.
    {
        const std::unique_ptr<CatalogueStore> cat = openCatalogue(aliases);
        cat->open(Table::Files);
        const double before = rssMegabytes();
        QElapsedTimer t;
        t.start();
        auto all = cat->filesOf(bigSource, categoryPath(2500));
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("reference: whole big category read into memory: %.1f ms, +%.1f MB (%zu rows)\n", ms,
                    rssMegabytes() - before, all ? all->size() : 0);
        const std::unique_ptr<FileList> query = cat->newFileList();
        query->setCategory(bigSource, categoryPath(2500));
        t.restart();
        const qint64 count = query->count().value_or(-1);
        std::printf("reference: count by key range: %.1f ms (%lld rows)\n", t.nsecsElapsed() / 1e6,
                    static_cast<long long>(count));
    }

    testing::ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    Configuration config;
    config.aliases = aliases;
    writeViewINI(aliases.settingsFile(), QStringLiteral("View"), smallSource, QStringLiteral("Small Source"));
    const double rssStart = rssMegabytes();
    BrowserForm form(runtime, config);
    if (!form.openBrowser())
        return 1;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto *sourceField = form.findChild<QComboBox *>(QStringLiteral("theSourceDescription"));
    auto *list = form.findChild<QListWidget *>(QStringLiteral("Category_List"));
    auto *files = form.findChild<QTableView *>(QStringLiteral("FILES"));
    auto *previousNew = form.findChild<QToolButton *>(QStringLiteral("previousNew"));

    // Source switch: refill the list with 5,000 categories and show the first.
    std::vector<double> switches;
    for (int run = 0; run < 7; ++run) {
        sourceField->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        sourceField->setCurrentIndex(1);
        form.repaint();
        switches.push_back(t.nsecsElapsed() / 1e6);
        if (list->count() != categories)
            return 1;
    }
    std::printf("source switch to 5,000 categories: median %.1f ms, first %.1f ms\n", median(switches),
                switches.front());

    // previousNew from the last row when the category has no new file.
    std::vector<double> none;
    for (int run = 0; run < 5; ++run) {
        clickItem(list, bigName);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        none.push_back(t.nsecsElapsed() / 1e6);
        if (files->currentIndex().row() != bigFiles - 2)
            return 1;
    }
    std::printf("previousNew from the last row, no new file in the 199,999: median %.1f ms, first %.1f ms\n",
                median(none), none.front());

    addNewFileAtTheTop(aliases);

    // Category click on the big category until its last row is current and painted.
    std::vector<double> clicks;
    for (int run = 0; run < 9; ++run) {
        clickItem(list, categoryName(2499));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        clickItem(list, bigName);
        files->viewport()->repaint();
        clicks.push_back(t.nsecsElapsed() / 1e6);
        if (files->currentIndex().row() != bigFiles - 1)
            return 1;
    }
    std::printf("category click, 200,000 files, last row current and painted: median %.1f ms, first %.1f ms\n",
                median(clicks), clicks.front());

    // previousNew from the last row; the only new file is the first.
    std::vector<double> backs;
    for (int run = 0; run < 5; ++run) {
        clickItem(list, bigName);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(previousNew, Qt::LeftButton);
        files->viewport()->repaint();
        backs.push_back(t.nsecsElapsed() / 1e6);
        if (files->currentIndex().row() != 0)
            return 1;
    }
    std::printf("previousNew from the last row to the only new file at the top: median %.1f ms, first %.1f ms\n",
                median(backs), backs.front());

    // Scrolling through the whole big category page by page.
    clickItem(list, bigName);
    files->setCurrentIndex(files->model()->index(0, 0));
    files->setFocus();
    files->viewport()->repaint();
    const double rssBefore = rssMegabytes();
    QElapsedTimer scroll;
    scroll.start();
    int pages = 0;
    while (files->currentIndex().row() < bigFiles - 1) {
        QTest::keyClick(files, Qt::Key_PageDown);
        files->viewport()->repaint();
        ++pages;
    }
    std::printf("scrolling %d pages through 200,000 rows: %.1f s, %.2f ms a page, memory +%.1f MB"
                " (%.1f MB before, %.1f MB after)\n",
                pages, scroll.elapsed() / 1000.0, double(scroll.elapsed()) / pages, rssMegabytes() - rssBefore,
                rssBefore, rssMegabytes());

    std::printf("memory of the browser: %.1f MB at start, %.1f MB at the end, peak %.1f MB\n", rssStart,
                rssMegabytes(), rssMegabytes("VmHWM:"));
    form.accept();
    return 0;
}
