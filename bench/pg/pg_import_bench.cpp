// The import into a catalogue on a PostgreSQL server, timed against psql's
// \copy of the same pre-parsed rows into a table with FILES' definition and
// key, on one throwaway local cluster; with and without Find in Catalogue's
// index table, whose pass after each import is timed too. Run by hand (see bench/README.md),
// never by ctest.
#include "IndexGenerator.h"

#include "shared/Configuration.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFindIndex.h"
#include "catalogue/server/PgTables.h"
#include "catalogue/server/PgWriter.h"
#include "importer/IndexImport.h"
#include "bench/common/ServerSettings.h"
#include "tests/support/pg/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;

namespace {

const QString sourceName = QStringLiteral("CICA/Windows");
constexpr int linesPerStep = 1000; // as the form with "Import Interleave" 1000

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Run {
    double seconds = 0;
    double longestStepMs = 0;
    int commits = 0;
};

// The find index's pass over the source, as the indexer makes it after an
// import; its seconds.
std::optional<double> catchUp(const Aliases &files, const QString &server, QString *error)
{
    Aliases aliases = files;
    aliases.setCatalogueServer(server);
    QElapsedTimer timer;
    timer.start();
    PgFindCatchUp pass(aliases);
    bool remade = false;
    if (!pass.tryLock() || !pass.open(false, &remade)) {
        *error = pass.lastError();
        return std::nullopt;
    }
    if (!pass.catchUp(sourceName, {})) {
        *error = pass.lastError();
        return std::nullopt;
    }
    return timer.nsecsElapsed() / 1e9;
}

// One import of the whole file in work steps of linesPerStep lines, through
// the import loop the form uses.
std::optional<Run> importFile(PgCatalogue &cat, const QString &indexPath, QString *error)
{
    PgWriter writer(cat);
    IndexImport import(writer, sourceName, QStringLiteral("1"), defaultArchiveHost());
    if (!import.open(indexPath)) {
        *error = import.openError();
        return std::nullopt;
    }
    Run run;
    QElapsedTimer total;
    total.start();
    for (;;) {
        QElapsedTimer step;
        step.start();
        const IndexImport::StepResult result = import.step(linesPerStep);
        run.longestStepMs = std::max(run.longestStepMs, step.nsecsElapsed() / 1e6);
        if (!result.ok()) {
            *error = result.lastError();
            return std::nullopt;
        }
        if (result.stop == IndexImport::Stop::End)
            break;
    }
    QElapsedTimer last;
    last.start();
    if (!import.finish()) {
        *error = import.lastError();
        return std::nullopt;
    }
    run.longestStepMs = std::max(run.longestStepMs, last.nsecsElapsed() / 1e6);
    run.commits = import.commits();
    run.seconds = total.nsecsElapsed() / 1e9;
    return run;
}

// psql's \copy of the CSV into a new table with FILES' definition and key
// (without Find in Catalogue's indexes, whose cost the imports show).
std::optional<double> psqlCopy(pg::Connection &admin, const PgTestServer &server, const QString &csv,
                               QString *error)
{
    if (!admin.run("DROP TABLE IF EXISTS copy_reference")
        || !admin.run("CREATE TABLE copy_reference (LIKE \"FILES\" INCLUDING ALL EXCLUDING INDEXES)"
                      " WITH (fillfactor = 50)")
        || !admin.run("ALTER TABLE copy_reference ADD PRIMARY KEY"
                      " (\"Source Name\", \"Path Name\", \"Date\", \"File Name\")")) {
        *error = admin.lastError();
        return std::nullopt;
    }
    QProcess psql;
    psql.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    psql.start(server.binDirectory() + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), server.connectionString(), QStringLiteral("-c"),
                QStringLiteral("\\copy copy_reference FROM '%1' WITH (FORMAT csv)").arg(csv)});
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        *error = QStringLiteral("psql failed: %1").arg(psql.errorString());
        return std::nullopt;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    admin.run("DROP TABLE copy_reference");
    return seconds;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "pg_import_bench: %s\n", qPrintable(text));
    return 1;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--generate" && args.size() == 5) {
        if (const auto written =
                bench::writeIndex(args[3], args[4], sourceName, args[1].toLongLong(), args[2].toInt());
            !written)
            return fail(written.error);
        return 0;
    }
    qint64 lines = 1000000;
    int categories = 5000;
    int runs = 3;
    bool durable = true;
    QString workdir;
    for (int i = 0; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        if (args[i] == u"--lines")
            lines = value.toLongLong(), ++i;
        else if (args[i] == u"--categories")
            categories = value.toInt(), ++i;
        else if (args[i] == u"--runs")
            runs = std::max(1, value.toInt()), ++i;
        else if (args[i] == u"--workdir")
            workdir = value, ++i;
        else if (args[i] == u"--no-fsync")
            durable = false;
        else {
            std::fprintf(stderr, "usage: pg_import_bench [--lines N] [--categories M] [--runs R] [--workdir DIR]"
                                 " [--no-fsync]\n");
            return 2;
        }
    }

    QTemporaryDir temp(workdir.isEmpty() ? QDir::tempPath() + "/tarnwick-pgbench-XXXXXX"
                                         : workdir + "/tarnwick-pgbench-XXXXXX");
    if (!temp.isValid())
        return fail(QStringLiteral("cannot make a work folder"));
    const QString indexPath = temp.filePath("index.txt");
    const QString csvPath = temp.filePath("rows.csv");
    std::printf("generating %lld file lines in %d categories in %s\n", lines, categories, qPrintable(temp.path()));
    std::fflush(stdout);
    // In a child, so that the peak memory below is the imports' own.
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--generate"), QString::number(lines), QString::number(categories), indexPath,
                     csvPath});
    if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit || generator.exitCode() != 0)
        return fail(QStringLiteral("generating the index failed"));

    PgTestServer server(durable, tarnwick::bench::catalogueServerSettings());
    if (!server.isRunning())
        return fail(server.lastError());
    pg::Connection admin;
    if (!admin.open(server.connectionString()))
        return fail(admin.lastError());
    std::printf("PostgreSQL %s, %s, %d runs, work steps of %d lines\n",
                qPrintable(pg::versionText(admin.serverVersion())), durable ? "fsync on" : "fsync off", runs,
                linesPerStep);

    // Each run imports without Find in Catalogue's index table and with it,
    // its pass after each import as the indexer makes it, so what the index
    // costs an import and what its pass takes are ratios within the run.
    const char *names[] = {"first import (all new)", "second import (0 -> 1)", "third import (no change)"};
    const char *modes[] = {"without find index", "with find index"};
    std::map<int, std::vector<double>> ratios;      // mode * 3 + import
    std::map<int, std::vector<double>> withAgainst; // import: with / without, same run
    std::map<int, std::vector<double>> catchUps;    // import: the pass after it / the import
    std::vector<double> references;
    const Aliases aliases(temp.filePath("cica"), temp.filePath("priv"));
    for (int run = 1; run <= runs; ++run) {
        double without[3] = {};
        for (int mode = 0; mode < 2; ++mode) {
            QString error;
            if (!admin.run("DROP SCHEMA public CASCADE") || !admin.run("CREATE SCHEMA public"))
                return fail(admin.lastError());
            PgCatalogue cat(aliases, server.connectionString());
            if (!cat.open(Table::Category) || !cat.open(Table::Files))
                return fail(cat.lastError());
            if (mode == 0 && !admin.run("DROP TABLE tarnwick_find"))
                return fail(admin.lastError());
            const auto reference = psqlCopy(admin, server, csvPath, &error);
            if (!reference)
                return fail(error);
            references.push_back(*reference);
            std::printf("run %d, %s\n  %-28s %8.2f s %10.0f rows/s\n", run, modes[mode], "psql \\copy", *reference,
                        lines / *reference);
            std::fflush(stdout);
            for (int i = 0; i < 3; ++i) {
                const auto result = importFile(cat, indexPath, &error);
                if (!result)
                    return fail(error);
                ratios[mode * 3 + i].push_back(result->seconds / *reference);
                if (mode == 0)
                    without[i] = result->seconds;
                else
                    withAgainst[i].push_back(result->seconds / without[i]);
                std::printf("  %-28s %8.2f s %10.0f lines/s  %5.2f x \\copy  commits %3d  longest step %6.1f ms\n",
                            names[i], result->seconds, lines / result->seconds, result->seconds / *reference,
                            result->commits, result->longestStepMs);
                std::fflush(stdout);
                if (mode == 1) {
                    const auto pass = catchUp(aliases, server.connectionString(), &error);
                    if (!pass)
                        return fail(error);
                    catchUps[i].push_back(*pass / result->seconds);
                    std::printf("  %-28s %8.2f s  %5.2f x the import\n", "  the find index's pass", *pass,
                                *pass / result->seconds);
                    std::fflush(stdout);
                }
            }
            const auto stored = PgFileTable(cat).count();
            if (stored != lines)
                return fail(QStringLiteral("FILES holds %1 rows, expected %2").arg(stored.value_or(-1)).arg(lines));
        }
    }
    const Spread copy = spread(references);
    std::printf("psql \\copy seconds           min %5.2f  median %5.2f  max %5.2f\n", copy.min, copy.median,
                copy.max);
    for (int mode = 0; mode < 2; ++mode)
        for (int i = 0; i < 3; ++i) {
            const Spread s = spread(ratios[mode * 3 + i]);
            std::printf("%-28s %-20s  min %5.2f  median %5.2f  max %5.2f  x \\copy\n", names[i], modes[mode], s.min,
                        s.median, s.max);
        }
    for (int i = 0; i < 3; ++i) {
        const Spread s = spread(withAgainst[i]);
        std::printf("%-28s with / without find index  min %5.2f  median %5.2f  max %5.2f\n", names[i], s.min,
                    s.median, s.max);
    }
    for (int i = 0; i < 3; ++i) {
        const Spread s = spread(catchUps[i]);
        std::printf("%-28s find pass / import  min %5.2f  median %5.2f  max %5.2f\n", names[i], s.min, s.median,
                    s.max);
    }
    std::printf("peak memory %.1f MB\n", peakKilobytes() / 1024.0);
    return 0;
}
