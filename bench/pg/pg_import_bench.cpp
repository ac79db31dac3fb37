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
#include <QFile>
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

// The first source is the delivered one; the others, as a catalogue of many
// archives holds them, have indexes of their own.
QString sourceName(int source)
{
    // Numbers count from one and are padded to two digits: source 1 is "Mirror 02".
    return source == 0 ? QStringLiteral("CICA/Windows") : QStringLiteral("Mirror %1").arg(source + 1, 2, 10, QChar(u'0'));
}

// The generating child and the importing parent both name the files through this function, which
// is how the parent finds what the child wrote. Source 0 has index-1.txt.
QString indexFile(const QString &folder, int source)
{
    return QStringLiteral("%1/index-%2.txt").arg(folder).arg(source + 1);
}

// The share of `total` that source `source` of `sources` takes; the first take the remainder.
qint64 shareOf(qint64 total, int sources, int source)
{
    // The shares add up to the total: 10 over 3 sources gives 4, 3 and 3, as only source 0 is
    // below the remainder 1.
    return total / sources + (source < total % sources ? 1 : 0);
}

constexpr int linesPerStep = 1000; // as the form with "Import Interleave" 1000

// Kilobytes on Linux. Child processes are not counted, so the generator, psql and the server stay
// out of the figure.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The figures of one importFile, or in main their total over all the sources, where seconds and
// commits are added and the longest step is the maximum.
struct Run {
    double seconds = 0;
    double longestStepMs = 0;
    int commits = 0;
};

// The find index's pass over the source, as the indexer makes it after an
// import; its seconds.
std::optional<double> catchUp(const Aliases &files, const QString &server, const QString &source,
                              QString *error)
{
    // A copy takes the server's address, so the caller's aliases stay as they were.
    Aliases aliases = files;
    aliases.setCatalogueServer(server);
    QElapsedTimer timer;
    // Started before the pass object exists, so locking and opening are part of the time given
    // back.
    timer.start();
    PgFindCatchUp pass(aliases);
    bool remade = false;
    // The lock comes first; without it the pass is not opened and the error is the lock's.
    if (!pass.tryLock() || !pass.open(false, &remade)) {
        *error = pass.lastError();
        return std::nullopt;
    }
    if (!pass.catchUp(source, {})) {
        *error = pass.lastError();
        return std::nullopt;
    }
    return timer.nsecsElapsed() / 1e9;
}

// One import of the whole file in work steps of linesPerStep lines, through
// the import loop the form uses.
std::optional<Run> importFile(PgCatalogue &cat, const QString &indexPath, const QString &source, QString *error)
{
    PgWriter writer(cat);
    IndexImport import(writer, source, QStringLiteral("1"), defaultArchiveHost());
    if (!import.open(indexPath)) {
        *error = import.openError();
        return std::nullopt;
    }
    Run run;
    QElapsedTimer total;
    // The clock starts once the listing is open, so opening it is not timed, while every step and
    // finish are.
    total.start();
    for (;;) {
        QElapsedTimer step;
        step.start();
        const IndexImport::StepResult result = import.step(linesPerStep);
        // Each step is clocked by itself, as its length is how long a window running the same loop
        // would stand still between events.
        run.longestStepMs = std::max(run.longestStepMs, step.nsecsElapsed() / 1e6);
        if (!result.ok()) {
            *error = result.lastError();
            return std::nullopt;
        }
        if (result.stop == IndexImport::Stop::End)
            break;
    }
    // Finishing is clocked as one more step: if it takes 80 ms and the longest step before it 50
    // ms, the run reports 80.
    QElapsedTimer last;
    last.start();
    if (!import.finish()) {
        *error = import.lastError();
        return std::nullopt;
    }
    run.longestStepMs = std::max(run.longestStepMs, last.nsecsElapsed() / 1e6);
    // Read after finish, so that commits made there are counted as well.
    run.commits = import.commits();
    run.seconds = total.nsecsElapsed() / 1e9;
    return run;
}

// psql's \copy of the CSV into a new table with FILES' definition and key
// (without Find in Catalogue's indexes, whose cost the imports show).
std::optional<double> psqlCopy(pg::Connection &admin, const PgTestServer &server, const QString &csv,
                               QString *error)
{
    // EXCLUDING INDEXES leaves out the primary key along with the others, so the key is added
    // again by hand. It is there before the rows come, so that \copy pays for maintaining it row
    // by row as an import does, rather than building it at the end.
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
    // -X keeps a user's psqlrc from changing the run, and ON_ERROR_STOP makes psql stop at an
    // error with a status other than zero, which the check below relies on. Starting psql and
    // connecting are within the time.
    psql.start(server.binDirectory() + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), server.connectionString(), QStringLiteral("-c"),
                QStringLiteral("\\copy copy_reference FROM '%1' WITH (FORMAT csv)").arg(csv)});
    // The -1 waits without limit; the default of 30 seconds would cut off a large copy. A psql
    // that could not be started also ends up here, as waitForFinished then returns false.
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        *error = QStringLiteral("psql failed: %1").arg(psql.errorString());
        return std::nullopt;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Dropped after the clock is read, so the time is the copy's alone, and the disk space is free
    // again before the imports.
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

// Takes its values by copy to sort them. The median is the upper of the middle two for an even
// count. An empty vector has no front, so callers need at least one value, which main ensures by
// raising --runs to 1 or more.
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
    // The program runs itself in this mode from further down. The five words after --generate are
    // lines, categories, sources, folder and CSV path, in the order the parent passes them.
    if (args.value(0) == u"--generate" && args.size() == 6) {
        const qint64 total = args[1].toLongLong();
        const int categories = args[2].toInt();
        const int sources = args[3].toInt();
        // Every source is written with the same CSV path, so an old file is removed once, ahead of
        // the loop, and not per source.
        QFile::remove(args[5]);
        for (int s = 0; s < sources; ++s) {
            // Lines and categories are split by the same rule, and the number passed after them
            // differs per source, so that the sources do not share it.
            if (const auto written = bench::writeIndex(indexFile(args[4], s), args[5], sourceName(s),
                                                       shareOf(total, sources, s),
                                                       int(shareOf(categories, sources, s)), 19951218 + quint32(s),
                                                       true);
                !written)
                return fail(written.error);
        }
        return 0;
    }
    qint64 lines = 1000000;
    int categories = 5000;
    int sources = 1;
    int runs = 3;
    bool durable = true;
    bool findIndex = true;
    QString workdir;
    for (int i = 0; i < args.size(); ++i) {
        // value() gives an empty string past the end, so a last option without its value reads as
        // zero; for --runs and --sources that becomes 1. The ++i after each comma skips the value
        // just used.
        const QString value = args.value(i + 1);
        if (args[i] == u"--lines")
            lines = value.toLongLong(), ++i;
        else if (args[i] == u"--categories")
            categories = value.toInt(), ++i;
        else if (args[i] == u"--sources")
            sources = std::max(1, value.toInt()), ++i;
        else if (args[i] == u"--no-find-index")
            findIndex = false;
        else if (args[i] == u"--runs")
            runs = std::max(1, value.toInt()), ++i;
        else if (args[i] == u"--workdir")
            workdir = value, ++i;
        else if (args[i] == u"--no-fsync")
            durable = false;
        else {
            std::fprintf(stderr, "usage: pg_import_bench [--lines N] [--categories M] [--sources S] [--runs R]"
                                 " [--workdir DIR] [--no-fsync] [--no-find-index]\n");
            return 2;
        }
    }

    QTemporaryDir temp(workdir.isEmpty() ? QDir::tempPath() + "/tarnwick-pgbench-XXXXXX"
                                         : workdir + "/tarnwick-pgbench-XXXXXX");
    if (!temp.isValid())
        return fail(QStringLiteral("cannot make a work folder"));
    const QString csvPath = temp.filePath("rows.csv");
    // With 3 categories for 5 sources, shareOf would give the last two none.
    if (categories < sources)
        return fail(QStringLiteral("each source needs a category at least"));
    std::printf("generating %lld file lines in %d categories of %d sources in %s\n", lines, categories, sources,
                qPrintable(temp.path()));
    // The child writes to the same stdout, so this line is flushed before it starts, to come out
    // ahead of the child's output.
    std::fflush(stdout);
    // In a child, so that the peak memory below is the imports' own.
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--generate"), QString::number(lines), QString::number(categories),
                     QString::number(sources), temp.path(), csvPath});
    // The server is started only after this wait, so generating does not compete with the timed
    // work, and a failed child ends the run before any timing.
    if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit || generator.exitCode() != 0)
        return fail(QStringLiteral("generating the index failed"));

    PgTestServer server(durable, tarnwick::bench::catalogueServerSettings());
    if (!server.isRunning())
        return fail(server.lastError());
    // A connection apart from the catalogue's own. It resets the schema, makes the reference table
    // and counts the rows the imports have committed.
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
    // With the index table, mode 1, the second import, 1, is under key 1 * 3 + 1 = 4.
    std::map<int, std::vector<double>> ratios;      // mode * 3 + import
    std::map<int, std::vector<double>> withAgainst; // import: with / without, same run
    std::map<int, std::vector<double>> catchUps;    // import: the pass after it / the import
    std::vector<double> references;
    const Aliases aliases(temp.filePath("cica"), temp.filePath("priv"));
    for (int run = 1; run <= runs; ++run) {
        // Filled by mode 0 and read by mode 1 of the same run, so the mode without the index has
        // to come first.
        double without[3] = {};
        for (int mode = 0; mode < (findIndex ? 2 : 1); ++mode) {
            QString error;
            // Both modes start from an empty schema, or the first import would find rows and not
            // be all new. The catalogue object is made after the reset, so its tables belong to
            // the new schema.
            if (!admin.run("DROP SCHEMA public CASCADE") || !admin.run("CREATE SCHEMA public"))
                return fail(admin.lastError());
            PgCatalogue cat(aliases, server.connectionString());
            if (!cat.open(Table::Category) || !cat.open(Table::Files))
                return fail(cat.lastError());
            // There is no IF EXISTS, so the opens above must have made the table, and the run
            // stops if they did not.
            if (mode == 0 && !admin.run("DROP TABLE tarnwick_find"))
                return fail(admin.lastError());
            // Measured anew in each mode, next to the imports it is compared with, and after the
            // opens, since it copies the definition of FILES.
            const auto reference = psqlCopy(admin, server, csvPath, &error);
            if (!reference)
                return fail(error);
            references.push_back(*reference);
            std::printf("run %d, %s\n  %-28s %8.2f s %10.0f rows/s\n", run, modes[mode], "psql \\copy", *reference,
                        lines / *reference);
            std::fflush(stdout);
            for (int i = 0; i < 3; ++i) {
                // The import of every source in turn, each followed by the
                // index's pass over it as the indexer makes it (not timed
                // with the import).
                Run total;
                double passSeconds = 0;
                // The sources go into one catalogue through one connection, so with several of
                // them a later import works on a table that already holds the others' rows.
                for (int source = 0; source < sources; ++source) {
                    const auto result = importFile(cat, indexFile(temp.path(), source), sourceName(source), &error);
                    if (!result)
                        return fail(error);
                    total.seconds += result->seconds;
                    total.commits += result->commits;
                    total.longestStepMs = std::max(total.longestStepMs, result->longestStepMs);
                    if (mode == 1) {
                        const auto pass = catchUp(aliases, server.connectionString(), sourceName(source), &error);
                        if (!pass)
                            return fail(error);
                        passSeconds += *pass;
                    }
                }
                // Every file listed again is marked seen by the second import.
                const pg::Result seen =
                    admin.exec("SELECT count(*) FROM \"FILES\" WHERE \"Seen In Last Upload\" = 1");
                // Proves that each import did the work its name promises: for a million lines the
                // expected counts are 0, 1000000 and 1000000. Otherwise the time would be of
                // something else, and the benchmark stops.
                if (!seen.ok() || seen.integer(0, 0) != (i == 0 ? 0 : lines))
                    return fail(QStringLiteral("after the %1 %2 files are marked seen, not %3")
                                    .arg(QLatin1String(names[i]), seen.text(0, 0))
                                    .arg(i == 0 ? 0 : lines));
                // Import time over \copy time: 12 s against 4 s is 3.00.
                ratios[mode * 3 + i].push_back(total.seconds / *reference);
                // The first mode records its time and the second divides by it; a time of zero is
                // passed over rather than divided by.
                if (mode == 0)
                    without[i] = total.seconds;
                else if (without[i] > 0)
                    withAgainst[i].push_back(total.seconds / without[i]);
                std::printf("  %-28s %8.2f s %10.0f lines/s  %5.2f x \\copy  commits %3d  longest step %6.1f ms\n",
                            names[i], total.seconds, lines / total.seconds, total.seconds / *reference,
                            total.commits, total.longestStepMs);
                std::fflush(stdout);
                if (mode == 1) {
                    // The pass as a share of its import: 3 s after an import of 12 s gives 0.25.
                    catchUps[i].push_back(passSeconds / total.seconds);
                    std::printf("  %-28s %8.2f s  %5.2f x the import\n", "  the find index's pass", passSeconds,
                                passSeconds / total.seconds);
                    std::fflush(stdout);
                }
            }
            // Three imports of the same listings must leave one row per line, so repeated files
            // were not added twice. The count is optional; an empty one compares unequal to any
            // number and prints as -1.
            const auto stored = PgFileTable(cat).count();
            if (stored != lines)
                return fail(QStringLiteral("FILES holds %1 rows, expected %2").arg(stored.value_or(-1)).arg(lines));
        }
    }
    // Holds the copies of both modes, so three runs with the index give six values, and the median
    // is the fourth smallest.
    const Spread copy = spread(references);
    std::printf("psql \\copy seconds           min %5.2f  median %5.2f  max %5.2f\n", copy.min, copy.median,
                copy.max);
    for (int mode = 0; mode < (findIndex ? 2 : 1); ++mode)
        for (int i = 0; i < 3; ++i) {
            const Spread s = spread(ratios[mode * 3 + i]);
            std::printf("%-28s %-20s  min %5.2f  median %5.2f  max %5.2f  x \\copy\n", names[i], modes[mode], s.min,
                        s.median, s.max);
        }
    // Without the index mode the map has no entries; the findIndex test in the condition keeps
    // spread from being given the empty vector that operator[] would make. The loop below does the
    // same.
    for (int i = 0; i < 3 && findIndex; ++i) {
        const Spread s = spread(withAgainst[i]);
        std::printf("%-28s with / without find index  min %5.2f  median %5.2f  max %5.2f\n", names[i], s.min,
                    s.median, s.max);
    }
    for (int i = 0; i < 3 && findIndex; ++i) {
        const Spread s = spread(catchUps[i]);
        std::printf("%-28s find pass / import  min %5.2f  median %5.2f  max %5.2f\n", names[i], s.min, s.median,
                    s.max);
    }
    std::printf("peak memory %.1f MB\n", peakKilobytes() / 1024.0);
    return 0;
}
