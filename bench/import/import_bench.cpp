// Import benchmark: times the import's parser, session and catalogue code
// against the sqlite3 tool's .import of the same rows, for categories of
// several sizes, each run in a process of its own. Run by hand (see
// bench/README.md), never by ctest.
#include "BenchRuns.h"
#include "IndexGenerator.h"
#include "ReaderBench.h"

#include "catalogue/Aliases.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Configuration.h"
#include "catalogue/FileTable.h"
#include "catalogue/Schema.h"
#include "importer/IndexImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

const QString sourceName = QStringLiteral("CICA/Windows");
constexpr int linesPerStep = 1000; // as the form with "Import Interleave" 1000

// Processor time of the calling thread: the import's own, without the
// checkpoints of the catalogue's worker thread.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double longestStepMs = 0;
    double finishMs = 0; // the last lookups and commit, after the last step
    qint64 lines = 0;
    int commits = 0;
};

bool openCatalogue(Catalogue &cat, QString *error)
{
    for (Table t : {Table::Category, Table::Files}) {
        if (!cat.create(t) || !cat.open(t)) {
            *error = cat.lastError();
            return false;
        }
    }
    return true;
}

// One import of the whole file, in work steps of linesPerStep lines.
std::optional<Run> importFile(Catalogue &cat, const QString &indexPath, QString *error,
                              qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs)
{
    IndexImport import(cat, sourceName, QStringLiteral("1"), defaultArchiveHost(), commitIntervalMs);
    if (!import.open(indexPath)) {
        *error = import.openError();
        return std::nullopt;
    }
    Run run;
    QElapsedTimer total;
    total.start();
    const double cpuAtStart = threadCpuSeconds();
    for (bool done = false; !done;) {
        QElapsedTimer step;
        step.start();
        const IndexImport::StepResult result = import.step(linesPerStep);
        if (!result.ok()) {
            *error = result.errorText();
            return std::nullopt;
        }
        done = result.stop == IndexImport::Stop::End;
        run.longestStepMs = std::max(run.longestStepMs, step.nsecsElapsed() / 1e6);
    }
    QElapsedTimer last;
    last.start();
    if (!import.finish()) {
        *error = import.errorText();
        return std::nullopt;
    }
    run.finishMs = last.nsecsElapsed() / 1e6;
    run.lines = import.linesRead();
    run.commits = import.commits();
    run.seconds = total.nsecsElapsed() / 1e9;
    run.cpuSeconds = threadCpuSeconds() - cpuAtStart;
    return run;
}

// The sqlite3 tool's .import of the pre-parsed rows into a table with
// FILES.DB's key, as the tool does it by default: rollback journal,
// synchronous FULL, one transaction around the whole .import. The tool is
// asked for its journal mode and synchronous setting first; they are
// printed, so the baseline's settings stand beside its time.
std::optional<double> sqliteImport(const QString &sqlite3, const QString &dbPath,
                                   const QString &csvPath, qint64 lines, QString *error)
{
    QFile::remove(dbPath);
    QProcess tool;
    tool.setProgram(sqlite3);
    tool.setArguments({QStringLiteral("-batch"), dbPath});
    QElapsedTimer timer;
    timer.start();
    tool.start();
    if (!tool.waitForStarted()) {
        *error = QStringLiteral("cannot start %1").arg(sqlite3);
        return std::nullopt;
    }
    tool.write("PRAGMA journal_mode;\nPRAGMA synchronous;\n");
    tool.write(QByteArray(tableDefinition(Table::Files)) + ";\n");
    tool.write(".import --csv '" + csvPath.toUtf8() + "' FILES\n");
    tool.write("SELECT count(*) FROM FILES;\n");
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray err = tool.readAllStandardError();
    const QList<QByteArray> out = tool.readAllStandardOutput().trimmed().split('\n');
    QFile::remove(dbPath);
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0 || !err.isEmpty()
        || out.size() != 3) {
        *error = QStringLiteral("sqlite3 .import failed: %1").arg(QString::fromUtf8(err));
        return std::nullopt;
    }
    if (out[2].trimmed().toLongLong() != lines) {
        *error = QStringLiteral("sqlite3 .import stored %1 rows, expected %2")
                     .arg(QString::fromUtf8(out[2]))
                     .arg(lines);
        return std::nullopt;
    }
    const int synchronous = out[1].trimmed().toInt();
    const char *names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    std::printf("sqlite3 .import: journal_mode %s, synchronous %d (%s), one transaction\n",
                out[0].trimmed().constData(), synchronous,
                synchronous >= 0 && synchronous < 4 ? names[synchronous] : "?");
    return seconds;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "import_bench: %s\n", qPrintable(text));
    return 1;
}

// The size of FILES.DB's -wal file: how far it grew since it last started again.
double walMegabytes(const QString &cica)
{
    return QFileInfo(cica + QStringLiteral("/FILES.DB-wal")).size() / 1048576.0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: import_bench [--lines N] [--files-per-category F[,F...]] [--runs R]\n"
                 "                    [--workdir DIR] [--sqlite3 PATH] [--gzip]\n"
                 "       import_bench --generate N M INDEX CSV\n"
                 "       import_bench --import-into CICA_DIR INDEX [--commit-ms MS]\n"
                 "       import_bench --measure INDEX CSV LINES WORKDIR SQLITE3 [INDEX.gz [gzip-first]]\n");
    return 2;
}

const char *const importNames[] = {"first", "second", "third"};
const char *const importTitles[] = {"first import (all new)", "second import (0 -> 1)",
                                    "third import (no change)"};

// Three imports of the index into a new catalogue in `cica`, each from the
// opening of the tables to their closing, which includes the last commit and
// the final copy of the -wal file into the table. Their times in seconds;
// the figures' names begin with `prefix`.
std::optional<std::array<double, 3>> threeImports(const QString &indexPath, const QString &cica, qint64 lines,
                                                  double reference, const QString &prefix, QString *error)
{
    QDir().mkpath(cica);
    {
        Catalogue cat(Aliases(cica, cica));
        if (!cat.create(Table::Category) || !cat.create(Table::Files)) {
            *error = cat.lastError();
            return std::nullopt;
        }
    }
    std::array<double, 3> seconds{};
    for (size_t i = 0; i < 3; ++i) {
        QElapsedTimer total;
        total.start();
        Run run;
        double closeMs = 0;
        {
            Catalogue cat(Aliases(cica, cica));
            if (!openCatalogue(cat, error))
                return std::nullopt;
            const auto imported = importFile(cat, indexPath, error);
            if (!imported)
                return std::nullopt;
            run = *imported;
            QElapsedTimer close;
            close.start();
            cat.close(Table::Category);
            cat.close(Table::Files);
            closeMs = run.finishMs + close.nsecsElapsed() / 1e6;
        }
        run.seconds = total.nsecsElapsed() / 1e9;
        seconds[i] = run.seconds;
        std::printf("%-28s %8.2f s %10.0f lines/s  %5.2f x .import  commits %3d  longest step %6.1f ms"
                    "  close %6.1f ms  cpu %6.2f s  -wal %5.1f MB\n",
                    importTitles[i], run.seconds, run.lines / run.seconds, run.seconds / reference,
                    run.commits, run.longestStepMs, closeMs, run.cpuSeconds, walMegabytes(cica));
        const QString name = prefix + QLatin1String(importNames[i]);
        printFigure(name + QStringLiteral("_ratio"), run.seconds / reference);
        printFigure(name + QStringLiteral("_s"), run.seconds);
        printFigure(name + QStringLiteral("_step_ms"), run.longestStepMs);
        printFigure(name + QStringLiteral("_close_ms"), closeMs);
    }
    Catalogue cat(Aliases(cica, cica));
    if (!cat.open(Table::Files)) {
        *error = cat.lastError();
        return std::nullopt;
    }
    const auto stored = FileTable(cat).count();
    if (stored != lines) {
        *error = QStringLiteral("FILES.DB holds %1 rows, expected %2").arg(stored.value_or(-1)).arg(lines);
        return std::nullopt;
    }
    return seconds;
}

// One run: the .import, then three imports into a new catalogue, and three of
// the gzip copy into another when there is one.
int measure(const QString &indexPath, const QString &csvPath, qint64 lines, const QString &workdir,
            const QString &sqlite3, const QString &gzipPath, bool gzipFirst)
{
    QString error;
    QTemporaryDir temp(workdir + QStringLiteral("/run-XXXXXX"));
    if (!temp.isValid())
        return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
    const auto reference = sqliteImport(sqlite3, temp.filePath("import.db"), csvPath, lines, &error);
    if (!reference)
        return fail(error);
    std::printf("%-28s %8.2f s %10.0f rows/s\n", "sqlite3 .import", *reference, lines / *reference);
    printFigure(QStringLiteral("import_s"), *reference);

    // Each set of imports starts with the writes of the one before on disk.
    auto plainSet = [&] {
        ::sync();
        return threeImports(indexPath, temp.filePath("cica"), lines, *reference, QString(), &error);
    };
    // The same listing gzip-compressed, into a catalogue of its own.
    auto gzipSet = [&] {
        ::sync();
        std::printf("through %s:\n", qPrintable(QFileInfo(gzipPath).fileName()));
        return threeImports(gzipPath, temp.filePath("cica-gz"), lines, *reference, QStringLiteral("gz_"), &error);
    };
    std::optional<std::array<double, 3>> gz;
    if (gzipFirst && !(gz = gzipSet()))
        return fail(error);
    const auto plain = plainSet();
    if (!plain)
        return fail(error);
    if (!gzipPath.isEmpty()) {
        if (!gzipFirst && !(gz = gzipSet()))
            return fail(error);
        // What the inflating costs, apart from the catalogue's work.
        qint64 plainLines = 0;
        qint64 gzipLines = 0;
        const auto plainRead = readSeconds(indexPath, &plainLines, &error);
        const auto gzipRead = plainRead ? readSeconds(gzipPath, &gzipLines, &error) : std::nullopt;
        if (!gzipRead)
            return fail(error);
        if (gzipLines != plainLines)
            return fail(QStringLiteral("the gzip copy reads as %1 lines, the plain file as %2")
                            .arg(gzipLines)
                            .arg(plainLines));
        std::printf("reading alone: %.3f s plain, %.3f s through .gz: %.3f s more, %.3f x the plain first import\n",
                    *plainRead, *gzipRead, *gzipRead - *plainRead, (*gzipRead - *plainRead) / (*plain)[0]);
        printFigure(QStringLiteral("read_s"), *plainRead);
        printFigure(QStringLiteral("gz_read_s"), *gzipRead);
        printFigure(QStringLiteral("gz_read_extra_vs_first"), (*gzipRead - *plainRead) / (*plain)[0]);
        for (size_t i = 0; i < 3; ++i) {
            std::printf("%-28s %8.2f x the plain file\n", importTitles[i], (*gz)[i] / (*plain)[i]);
            printFigure(QStringLiteral("gz_%1_vs_plain").arg(QLatin1String(importNames[i])),
                        (*gz)[i] / (*plain)[i]);
        }
    }
    const double peak = peakMegabytes();
    std::printf("peak memory %.1f MB\n", peak);
    printFigure(QStringLiteral("peak_mb"), peak);
    return 0;
}

void printShapeSummary(const Figures &f, qint64 lines, qint64 perCategory)
{
    std::printf("\n%lld file lines, %lld files a category: min / median / max\n", lines, perCategory);
    printSummaryLine(f, QStringLiteral("import_s"), QStringLiteral("sqlite3 .import"), QStringLiteral("s"), 2);
    const QString titles[] = {QStringLiteral("first import (all new)"),
                              QStringLiteral("second import (0 -> 1)"),
                              QStringLiteral("third import (no change)")};
    const QString names[] = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    for (int i = 0; i < 3; ++i) {
        printSummaryLine(f, names[i] + QStringLiteral("_ratio"), titles[i] + QStringLiteral(", x .import"),
                         QString(), 2);
        printSummaryLine(f, names[i] + QStringLiteral("_step_ms"),
                         titles[i] + QStringLiteral(", longest step"), QStringLiteral("ms"), 1);
        printSummaryLine(f, names[i] + QStringLiteral("_close_ms"),
                         titles[i] + QStringLiteral(", finish and close"), QStringLiteral("ms"), 1);
    }
    if (f.count(QStringLiteral("gz_first_vs_plain"))) {
        printSummaryLine(f, QStringLiteral("read_s"), QStringLiteral("reading alone, plain"), QStringLiteral("s"), 3);
        printSummaryLine(f, QStringLiteral("gz_read_s"), QStringLiteral("reading alone, through .gz"),
                         QStringLiteral("s"), 3);
        printSummaryLine(f, QStringLiteral("gz_read_extra_vs_first"),
                         QStringLiteral("reading's extra through .gz, x the plain first import"), QString(), 3);
        for (int i = 0; i < 3; ++i) {
            printSummaryLine(f, QStringLiteral("gz_%1_ratio").arg(names[i]),
                             titles[i] + QStringLiteral(" through .gz, x .import"), QString(), 2);
            printSummaryLine(f, QStringLiteral("gz_%1_vs_plain").arg(names[i]),
                             titles[i] + QStringLiteral(" through .gz, x the plain file"), QString(), 2);
        }
    }
    printSummaryLine(f, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString error;

    if (args.value(0) == u"--generate" && args.size() == 5) {
        if (!bench::writeIndex(args[3], args[4], sourceName, args[1].toLongLong(), args[2].toInt(),
                               &error))
            return fail(error);
        return 0;
    }
    if (args.value(0) == u"--import-into" && (args.size() == 3 || args.size() == 5)) {
        // One import into a given catalogue folder (the crash test kills it);
        // --commit-ms shortens the commit interval so that kills meet commits.
        qint64 interval = ImportSession::defaultCommitIntervalMs;
        if (args.size() == 5 && args[3] == u"--commit-ms")
            interval = args[4].toLongLong();
        QDir().mkpath(args[1]);
        Catalogue cat(Aliases(args[1], args[1]));
        if (!openCatalogue(cat, &error))
            return fail(error);
        const auto run = importFile(cat, args[2], &error, interval);
        if (!run)
            return fail(error);
        std::printf("imported %lld lines in %.2f s (cpu %.2f s), %d commits, longest step %.1f ms,"
                    " finish %.1f ms\n",
                    run->lines, run->seconds, run->cpuSeconds, run->commits, run->longestStepMs,
                    run->finishMs);
        return 0;
    }

    if (args.value(0) == u"--measure" && args.size() >= 6 && args.size() <= 8)
        return measure(args[1], args[2], args[3].toLongLong(), args[4], args[5], args.value(6),
                       args.value(7) == u"gzip-first");

    qint64 lines = 1000000;
    QList<qint64> shapes{200, 200000, 1000000};
    int runs = 3;
    QString workdir = QDir::tempPath();
    QString sqlite3 = QStringLiteral("sqlite3");
    bool gzip = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        if (args[i] == u"--gzip") {
            gzip = true;
            continue;
        }
        if (args[i] == u"--lines") {
            lines = value.toLongLong();
        } else if (args[i] == u"--files-per-category") {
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
        ++i;
    }
    for (qint64 shape : shapes)
        // Base-36 numbers of four digits keep a group's names apart.
        if (shape <= 0 || shape > 36 * 36 * 36 * 36 || lines % shape != 0 || runs < 1)
            return fail(QStringLiteral("need lines a multiple of each files-per-category, at most "
                                       "1679616 files a category, one run or more"));

    std::vector<std::pair<qint64, Figures>> results;
    for (qint64 shape : shapes) {
        const qint64 categories = lines / shape;
        QTemporaryDir temp(workdir + QStringLiteral("/tarnwick-bench-XXXXXX"));
        if (!temp.isValid())
            return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
        const QString indexPath = temp.filePath("index.txt");
        const QString csvPath = temp.filePath("rows.csv");
        std::printf("\n== %lld file lines in %lld categories (%lld files a category), in %s\n", lines,
                    categories, shape, qPrintable(temp.path()));
        std::fflush(stdout);
        // In a child, so that no run's peak memory holds the generator's buffers.
        QProcess generator;
        generator.setProcessChannelMode(QProcess::ForwardedChannels);
        generator.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--generate"), QString::number(lines),
                         QString::number(categories), indexPath, csvPath});
        if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit
            || generator.exitCode() != 0)
            return fail(QStringLiteral("generating the index failed"));
        QStringList measureArguments{QStringLiteral("--measure"), indexPath, csvPath, QString::number(lines),
                                     temp.path(), sqlite3};
        if (gzip) {
            const QString gzipPath = indexPath + QStringLiteral(".gz");
            if (!gzipCopy(indexPath, gzipPath, &error))
                return fail(error);
            std::printf("%s: %.1f MB, %s: %.1f MB\n", qPrintable(QFileInfo(indexPath).fileName()),
                        QFileInfo(indexPath).size() / 1048576.0, qPrintable(QFileInfo(gzipPath).fileName()),
                        QFileInfo(gzipPath).size() / 1048576.0);
            measureArguments << gzipPath;
        }
        std::optional<Figures> figures;
        if (gzip) {
            // Plain and gzip imports take turns at going first, run by run.
            figures.emplace();
            for (int run = 0; run < runs; ++run) {
                std::printf("== run %d of %d, %s first\n", run + 1, runs, run % 2 ? "gzip" : "plain");
                const auto one = runSeparately(measureArguments + QStringList{run % 2 ? QStringLiteral("gzip-first")
                                                                                     : QStringLiteral("plain-first")},
                                               1, &error);
                if (!one)
                    return fail(error);
                for (const auto &[key, values] : *one)
                    (*figures)[key].insert((*figures)[key].end(), values.cbegin(), values.cend());
            }
        } else {
            figures = runSeparately(measureArguments, runs, &error);
        }
        if (!figures)
            return fail(error);
        printShapeSummary(*figures, lines, shape);
        results.emplace_back(shape, *figures);
    }
    if (results.size() > 1) {
        std::printf("\n== summary\n");
        for (const auto &[shape, figures] : results)
            printShapeSummary(figures, lines, shape);
    }
    return 0;
}
