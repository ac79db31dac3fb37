// Import benchmark: times the import's parser, session and catalogue code
// against the sqlite3 tool's .import of the same rows, for categories of
// several sizes, each run in a process of its own. Run by hand (see
// bench/README.md), never by ctest.
#include "BenchRuns.h"
#include "ImportRuns.h"
#include "ImportSets.h"
#include "IndexGenerator.h"
#include "KeyOrder.h"
#include "ReaderBench.h"

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

// The generator writes this name into the rows and the imports run under it, so both sides must
// use this one constant.
const QString sourceName = QStringLiteral("CICA/Windows");
const ImportSource source{sourceName, QStringLiteral("1"), QString()};

// Returns the exit status, so that a caller can report and leave in one statement.
int fail(const QString &text)
{
    std::fprintf(stderr, "import_bench: %s\n", qPrintable(text));
    return 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: import_bench [--lines N] [--files-per-category F[,F...]] [--runs R]\n"
                 "                    [--workdir DIR] [--sqlite3 PATH] [--gzip]\n"
                 "       import_bench --generate N M INDEX CSV\n"
                 "       import_bench --import-into CICA_DIR INDEX [--commit-ms MS]\n"
                 "       import_bench --measure INDEX CSV LINES WORKDIR SQLITE3 [INDEX.gz [gzip-first]]\n");
    // Differs from the 1 of fail(), so a script can tell a wrong command line from a failed run.
    return 2;
}

// One run: the .import, then three imports into a new catalogue, and three of
// the gzip copy into another when there is one.
int measure(const QString &indexPath, const QString &csvPath, qint64 lines, const QString &workdir,
            const QString &sqlite3, const QString &gzipPath, bool gzipFirst)
{
    // The folder and the databases in it go when this returns, so the next run starts with nothing
    // left over from this one.
    QTemporaryDir temp(workdir + QStringLiteral("/run-XXXXXX"));
    if (!temp.isValid())
        return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
    // The .import comes first because importSets() takes its result as the reference for the
    // imports that follow.
    const auto reference = sqliteImports(sqlite3, temp.filePath("import.db"), csvPath, lines);
    if (!reference)
        return fail(reference.error);
    if (const auto imported = importSets(source, indexPath, gzipPath, gzipFirst, temp.path(), lines, *reference);
        !imported)
        return fail(imported.error);
    // Read after the last import, so that the peak covers all of them.
    const double peak = peakMegabytes();
    std::printf("peak memory %.1f MB\n", peak);
    // The parent finds a figure by its name: this one must match the "peak_mb" that
    // printShapeSummary() asks for.
    printFigure(QStringLiteral("peak_mb"), peak);
    return 0;
}

void printShapeSummary(const Figures &f, qint64 lines, qint64 perCategory)
{
    std::printf("\n%lld file lines, %lld files a category: min / median / max\n", lines, perCategory);
    printSummaryLine(f, QStringLiteral("import_s"), QStringLiteral("sqlite3 .import, rows in key order"),
                     QStringLiteral("s"), 2);
    printSummaryLine(f, QStringLiteral("import_unsorted_s"), QStringLiteral("sqlite3 .import, rows in index order"),
                     QStringLiteral("s"), 2);
    const QString titles[] = {QStringLiteral("first import (all new)"),
                              QStringLiteral("second import (0 -> 1)"),
                              QStringLiteral("third import (no change)")};
    const QString names[] = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    // `names` and `titles` run in parallel. Each name is the stem of four figures, for instance
    // first_ratio, first_unsorted_ratio, first_step_ms and first_close_ms.
    for (int i = 0; i < 3; ++i) {
        printSummaryLine(f, names[i] + QStringLiteral("_ratio"), titles[i] + QStringLiteral(", x .import by key"),
                         QString(), 2);
        printSummaryLine(f, names[i] + QStringLiteral("_unsorted_ratio"),
                         titles[i] + QStringLiteral(", x .import unsorted"), QString(), 2);
        printSummaryLine(f, names[i] + QStringLiteral("_step_ms"),
                         titles[i] + QStringLiteral(", longest step"), QStringLiteral("ms"), 1);
        printSummaryLine(f, names[i] + QStringLiteral("_close_ms"),
                         titles[i] + QStringLiteral(", finish and close"), QStringLiteral("ms"), 1);
    }
    printGzipSummary(f);
    printSummaryLine(f, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    // value(0) gives an empty string when there are no arguments, so no check of the size is
    // needed before it. A --generate with a wrong number of arguments matches no branch and
    // reaches the option loop, which answers with the usage text.
    if (args.value(0) == u"--generate" && args.size() == 5) {
        if (const auto written =
                bench::writeIndex(args[3], args[4], sourceName, args[1].toLongLong(), args[2].toInt());
            !written)
            return fail(written.error);
        // The copy in key order is made here too, in the generating process, so that neither its
        // time nor its memory counts in a measured run.
        if (const auto sorted = writeInKeyOrder(args[4], keyOrderPath(args[4])); !sorted)
            return fail(sorted.error);
        return 0;
    }
    if (args.value(0) == u"--import-into" && (args.size() == 3 || args.size() == 5)) {
        // One import into a given catalogue folder (the crash test kills it);
        // --commit-ms shortens the commit interval so that kills meet commits.
        qint64 interval = ImportSession::defaultCommitIntervalMs;
        if (args.size() == 5 && args[3] == u"--commit-ms")
            interval = args[4].toLongLong();
        // Makes missing parents as well, and accepts a folder that is already there.
        QDir().mkpath(args[1]);
        // One folder serves for both places that Aliases takes.
        TableFilesCatalogue cat(Aliases(args[1], args[1]));
        if (const auto opened = openCatalogue(cat); !opened)
            return fail(opened.error);
        const auto run = importFile(cat, args[2], sourceName, source.routine, source.address, interval);
        if (!run)
            return fail(run.error);
        std::printf("imported %lld lines in %.2f s (cpu %.2f s), %d commits, longest step %.1f ms,"
                    " finish %.1f ms\n",
                    run->lines, run->seconds, run->cpuSeconds, run->commits, run->longestStepMs,
                    run->finishMs);
        return 0;
    }

    // The last two arguments may be absent: value() then gives empty strings, which mean no gzip
    // copy and no gzip-first order.
    if (args.value(0) == u"--measure" && args.size() >= 6 && args.size() <= 8)
        return measure(args[1], args[2], args[3].toLongLong(), args[4], args[5], args.value(6),
                       args.value(7) == u"gzip-first");

    // The defaults fit together: a million lines make 5000 categories of 200 files, 5 of 200000,
    // or 1 of 1000000.
    qint64 lines = 1000000;
    QList<qint64> shapes{200, 200000, 1000000};
    int runs = 3;
    QString workdir = QDir::tempPath();
    QString sqlite3 = QStringLiteral("sqlite3");
    bool gzip = false;
    for (int i = 0; i < args.size(); ++i) {
        // Past the last argument this is an empty string, not an error. A closing "--runs" thus
        // becomes 0 runs, which the check below refuses.
        const QString value = args.value(i + 1);
        if (args[i] == u"--gzip") {
            gzip = true;
            // Skips the step at the loop's end, since --gzip has no value to pass over.
            continue;
        }
        if (args[i] == u"--lines") {
            lines = value.toLongLong();
        } else if (args[i] == u"--files-per-category") {
            // A given list replaces the default shapes and does not add to them. Text that is no
            // number turns into 0 and is refused below.
            shapes.clear();
            for (const QString &shape : value.split(QLatin1Char(',')))
                shapes << shape.toLongLong();
        } else if (args[i] == u"--runs") {
            runs = value.toInt();
        } else if (args[i] == u"--workdir") {
            workdir = value;
        } else if (args[i] == u"--sqlite3") {
            sqlite3 = value;
        } else {
            return usage();
        }
        // Passes over the value just used, which would otherwise be taken for an option.
        ++i;
    }
    // Every shape is checked before the first is generated, so that a bad last one does not cost
    // the runs before it. The test for zero or less must stay ahead of the remainder, which would
    // divide by zero.
    for (qint64 shape : shapes)
        // Base-36 numbers of five digits keep a group's names apart.
        if (shape <= 0 || shape > maxGroupFiles || lines % shape != 0 || runs < 1)
            return fail(QStringLiteral("need lines a multiple of each files-per-category, at most "
                                       "%1 files a category, one run or more").arg(maxGroupFiles));

    std::vector<std::pair<qint64, Figures>> results;
    for (qint64 shape : shapes) {
        const qint64 categories = lines / shape;
        // Lives for one round of the loop, so the disk holds the files of one shape at a time.
        QTemporaryDir temp(workdir + QStringLiteral("/tarnwick-bench-XXXXXX"));
        if (!temp.isValid())
            return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
        const QString indexPath = temp.filePath("index.txt");
        const QString csvPath = temp.filePath("rows.csv");
        std::printf("\n== %lld file lines in %lld categories (%lld files a category), in %s\n", lines,
                    categories, shape, qPrintable(temp.path()));
        // The child writes to the same output. Text still in this process's buffer would come out
        // after the child's when the output is a file or a pipe.
        std::fflush(stdout);
        // In a child, so that no run's peak memory holds the generator's buffers.
        QProcess generator;
        generator.setProcessChannelMode(QProcess::ForwardedChannels);
        generator.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--generate"), QString::number(lines),
                         QString::number(categories), indexPath, csvPath});
        // -1 waits without a limit, as a large index takes long to write. The wait also returns
        // false when the child could not be started.
        if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit
            || generator.exitCode() != 0)
            return fail(QStringLiteral("generating the index failed"));
        // The order is the one the --measure branch of main() reads by position. The shape's own
        // folder is passed as the work folder, so each run's folder is made inside it.
        QStringList measureArguments{QStringLiteral("--measure"), indexPath, csvPath, QString::number(lines),
                                     temp.path(), sqlite3};
        if (gzip) {
            const QString gzipPath = indexPath + QStringLiteral(".gz");
            // Compressed once for each shape, before the runs, so that no run's time includes it.
            if (const auto copied = gzipCopy(indexPath, gzipPath); !copied)
                return fail(copied.error);
            std::printf("%s: %.1f MB, %s: %.1f MB\n", qPrintable(QFileInfo(indexPath).fileName()),
                        QFileInfo(indexPath).size() / 1048576.0, qPrintable(QFileInfo(gzipPath).fileName()),
                        QFileInfo(gzipPath).size() / 1048576.0);
            measureArguments << gzipPath;
        }
        const auto figures = runMeasures(measureArguments, runs, gzip);
        if (!figures)
            return fail(figures.error);
        printShapeSummary(*figures, lines, shape);
        results.emplace_back(shape, *figures);
    }
    // With a single shape the summary would only repeat the table just printed.
    if (results.size() > 1) {
        std::printf("\n== summary\n");
        for (const auto &[shape, figures] : results)
            printShapeSummary(figures, lines, shape);
    }
    return 0;
}
