// tarnwick-copy's work, CatalogueCopy, timed both ways on a throwaway local
// cluster against each store's own copy of the same rows. Run by hand (see
// bench/README.md), never by ctest.
#include "catalogue/files/TableFilesCatalogue.h"
#include "menu/CatalogueCopy.h"
#include "catalogue/Delivery.h"
#include "catalogue/Schema.h"
#include "catalogue/server/Pg.h"
#include "bench/common/ServerSettings.h"
#include "tests/support/pg/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <functional>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;

namespace {

// Returning false lets a failing step report and fail in one expression: "return say(...)" inside
// a bool function, "work() || say(...)" inside a timed one, and "return say(...), 1" in main,
// where the comma operator drops the false and leaves the exit status.
bool say(const QString &problem)
{
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    return false;
}

// Both folders are made here, so every Aliases this returns names folders under the temporary one
// and goes away with it.
Aliases folder(const QTemporaryDir &dir, const QString &name)
{
    Aliases aliases(dir.filePath(name + QStringLiteral("/cica")), dir.filePath(name + QStringLiteral("/priv")));
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    return aliases;
}

// The delivered sources, `files` files in categories of 200, a blank date and
// a blank seen mark now and then.
bool generate(const Aliases &aliases, int files)
{
    if (const Outcome delivered = deliverCatalogue(aliases); !delivered)
        return say(delivered.error);
    TableFilesCatalogue cat(aliases);
    // SQLite resolves table names when a statement is prepared, so the tables are opened before
    // the two prepares below.
    for (Table t : {Table::Source, Table::Category, Table::Files})
        if (!cat.open(t))
            return say(cat.lastError());
    Database &db = cat.database();
    Statement category = db.prepare("INSERT INTO ctgry.CTGRY VALUES ('SIMTEL', 'Desktop Utilities ' || ?1,"
                                    " '/pub/win3/desk' || ?1, '12/18/95 14:32')");
    // Each value comes from the row number ?1 alone. Row 4365 gets path /pub/win3/desk21 (4365 /
    // 200), a blank date as 4365 is 45 * 97, name FILE165.ZIP (4365 % 200) and seen mark 1, as
    // 4365 % 11 is 9 and the number is odd. Quotient and remainder by 200 together give the number
    // back, so no two rows share both path and name.
    Statement file = db.prepare(
        "INSERT INTO files.FILES VALUES ('SIMTEL', '/pub/win3/desk' || (?1 / 200),"
        " CASE WHEN ?1 % 97 = 0 THEN '' ELSE date('1990-01-01', '+' || (?1 % 2000) || ' days') END,"
        " 'FILE' || (?1 % 200) || '.ZIP', CASE WHEN ?1 % 11 = 0 THEN NULL ELSE ?1 % 2 END,"
        " 'A utility that does thing number ' || ?1 || ' for Windows 3.1')");
    // One transaction holds all the rows; without it SQLite would commit, and sync, after each
    // insert.
    if (!db.exec("BEGIN"))
        return say(db.lastError());
    for (int i = 0; i < files; ++i) {
        // The first file of each 200 brings its category along, numbered by the same division as
        // the file's path. A million files make 5000 categories.
        if (i % 200 == 0 && !category.bind(1, qint64(i / 200)).run())
            return say(db.lastError());
        if (!file.bind(1, qint64(i)).run())
            return say(db.lastError());
    }
    return db.exec("COMMIT") || say(db.lastError());
}

// Gives the seconds the work took, or -1 when it failed, which main tests for as a negative time.
// The condition is evaluated first, so the clock is read after the work is done.
double timed(const std::function<bool()> &work)
{
    QElapsedTimer clock;
    clock.start();
    return work() ? double(clock.nsecsElapsed()) / 1e9 : -1.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 1000000, runs = 3;
    bool durable = true;
    QString workdir = QDir::tempPath();
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        // An option that needs a value matches only if another argument follows. As the last word
        // it falls through to the usage line and exit status 2.
        if (args[i] == u"--files" && i + 1 < args.size())
            files = args[++i].toInt();
        else if (args[i] == u"--runs" && i + 1 < args.size())
            runs = args[++i].toInt();
        else if (args[i] == u"--workdir" && i + 1 < args.size())
            workdir = args[++i];
        else if (args[i] == u"--no-fsync")
            durable = false;
        else
            return say(QStringLiteral("usage: pg_copy_bench [--files N] [--runs R] [--workdir DIR] [--no-fsync]")), 2;
    }
    QTemporaryDir dir(workdir + QStringLiteral("/pg_copy_bench-XXXXXX"));
    PgTestServer server(durable, tarnwick::bench::catalogueServerSettings());
    if (!server.isRunning())
        return say(server.lastError()), 1;
    pg::Connection admin;
    if (!admin.open(server.connectionString()))
        return say(admin.lastError()), 1;
    const Aliases source = folder(dir, QStringLiteral("source"));
    if (!generate(source, files))
        return 1;

    std::printf("%d files; times in seconds, ratios to the store's own copy of the same rows\n", files);
    std::printf("run  to-server  server-own  ratio  from-server  files-own  ratio\n");
    std::vector<double> toRatios, fromRatios;
    for (int run = 1; run <= runs; ++run) {
        // CASCADE takes the tables of the run before with the schema, reference among them, so
        // each run copies into an empty one and CREATE TABLE reference finds its name free.
        if (!admin.run("DROP SCHEMA public CASCADE") || !admin.run("CREATE SCHEMA public"))
            return say(admin.lastError()), 1;
        CatalogueCopy up(source, server.connectionString());
        const double toServer = timed([&] { return up.toServer() || say(up.lastError()); });
        // The server copying the rows it has into a table like FILES: no transfer.
        const double serverOwn = timed([&] {
            // FILES must be filled by toServer first, as it is the source here. INCLUDING ALL
            // brings its indexes, so this insert maintains them too, but LIKE leaves out a table's
            // storage parameters, hence the fillfactor given by hand. Creating the table is part
            // of the time.
            return (admin.run("CREATE TABLE reference (LIKE \"FILES\" INCLUDING ALL) WITH (fillfactor = 50)")
                    && admin.run("INSERT INTO reference SELECT * FROM \"FILES\""))
                   || say(admin.lastError());
        });
        // The folder carries the run's number and starts empty; what is copied into it is what
        // toServer put on the server earlier in the same run.
        const Aliases back = folder(dir, QStringLiteral("back%1").arg(run));
        CatalogueCopy down(back, server.connectionString());
        const double fromServer = timed([&] { return down.fromServer() || say(down.lastError()); });
        // SQLite copying FILES.DB's rows into a new file of that table.
        const double filesOwn = timed([&] {
            Database db;
            const QString file = dir.filePath(QStringLiteral("reference%1.DB").arg(run));
            const QByteArray attach = "ATTACH '" + (source.cica() + QStringLiteral("/FILES.DB")).toUtf8() + "' AS f";
            // Unqualified FILES is the table just defined in the new file, because SQLite looks in
            // the main database before attached ones; f.FILES is the generated source. All steps
            // from opening the file on are timed.
            return (db.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) && db.exec("PRAGMA journal_mode = WAL")
                    && db.exec(tableDefinition(Table::Files)) && db.exec(attach.constData())
                    && db.exec("INSERT INTO FILES SELECT * FROM f.FILES"))
                   || say(db.lastError());
        });
        // Compares the rows with the number generated, so a copy that reports success but moved
        // fewer or more files ends the benchmark before its time counts.
        if (up.copied().files != files || down.copied().files != files)
            return say(QStringLiteral("copied %1 and %2 files, not %3")
                           .arg(up.copied().files)
                           .arg(down.copied().files)
                           .arg(files)),
                   1;
        // The failing step has printed its reason already. Leaving here keeps the -1 out of the
        // ratios.
        if (toServer < 0 || serverOwn < 0 || fromServer < 0 || filesOwn < 0)
            return 1;
        // Each ratio is tarnwick's time over the store's: 12 s against 4 s prints 3.00, and lower
        // is better.
        std::printf("%3d  %9.2f  %10.2f  %5.2f  %11.2f  %9.2f  %5.2f\n", run, toServer, serverOwn,
                    toServer / serverOwn, fromServer, filesOwn, fromServer / filesOwn);
        std::fflush(stdout);
        toRatios.push_back(toServer / serverOwn);
        fromRatios.push_back(fromServer / filesOwn);
        // A run's copies go, so that a large run keeps to one copy's disk.
        QDir(back.cica()).removeRecursively();
        QDir(back.priv()).removeRecursively();
        QFile::remove(dir.filePath(QStringLiteral("reference%1.DB").arg(run)));
        // SQLite usually deletes the -wal file when the last connection closes; remove then
        // returns false and changes nothing.
        QFile::remove(dir.filePath(QStringLiteral("reference%1.DB-wal").arg(run)));
    }
    // Sorts its own copy, so the caller's order stays. The median is the element at size / 2, the
    // upper of the middle two for an even count: the third of four. The vector must not be empty.
    const auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return QStringLiteral("min %1  median %2  max %3")
            .arg(v.front(), 0, 'f', 2)
            .arg(v[v.size() / 2], 0, 'f', 2)
            .arg(v.back(), 0, 'f', 2);
    };
    // With --runs 0 the loop never ran, and spread would take front() of an empty vector.
    if (!toRatios.empty()) {
        std::printf("to server / server's own copy    %s\n", qPrintable(spread(toRatios)));
        std::printf("from server / SQLite's own copy  %s\n", qPrintable(spread(fromRatios)));
    }
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. RUSAGE_SELF covers this
    // process from its start, generating the rows included, but not the server's processes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
