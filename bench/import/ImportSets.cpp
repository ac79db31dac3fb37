/*
 * Measures imports in sets of three on one catalogue and sets their times against the .import
 * baseline and, for a gzip copy of the index, against the plain file. A single run does the plain
 * set and perhaps the gzip set, each in its own directory, and then reads both files without
 * importing. The outer level repeats such runs in separate processes and gathers their figures by
 * name. The summary looks figures up under names put together in the measuring functions, so both
 * sides have to change together.
 */
#include "ImportSets.h"

#include "ImportRuns.h"
#include "ReaderBench.h"

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>

namespace tarnwick::bench {

namespace {

// These are parts of figure names: with the prefix gz_ the first import's ratio becomes
// gz_first_ratio. The titles below are read with the same index, so both lists keep the same
// order.
const char *const importNames[] = {"first", "second", "third"};
const char *const importTitles[] = {"first import (all new)", "second import (0 -> 1)",
                                    "third import (no change)"};

} // namespace

// The three imports depend on each other, as each works on the rows the one before left. The
// directory is not emptied here, so it must not hold rows from elsewhere.
Outcome<std::array<double, 3>> threeImports(const ImportSource &source, const QString &indexPath,
                                            const QString &cica, qint64 lines, const Baseline &reference,
                                            const QString &prefix)
{
    QDir().mkpath(cica);
    {
        // The tables are made in a catalogue object of their own before any clock starts, so the
        // first import is not charged for making them.
        TableFilesCatalogue cat(Aliases(cica, cica));
        if (!cat.create(Table::Category) || !cat.create(Table::Files))
            return failure(cat.lastError());
    }
    std::array<double, 3> seconds{};
    for (size_t i = 0; i < 3; ++i) {
        QElapsedTimer total;
        total.start();
        Run run;
        double closeMs = 0;
        {
            // The block destroys the catalogue object while the total is still running, so
            // whatever its end costs is part of the time.
            TableFilesCatalogue cat(Aliases(cica, cica));
            if (const Done opened = openCatalogue(cat); !opened)
                return failure(opened.error);
            const auto imported = importFile(cat, indexPath, source.sourceName, source.routine, source.address);
            if (!imported)
                return failure(imported.error);
            run = *imported;
            QElapsedTimer close;
            close.start();
            cat.close(Table::Category);
            cat.close(Table::Files);
            // What follows the last step is taken as one wait: a finish of 120 ms and closes of 30
            // ms show as 150 ms.
            closeMs = run.finishMs + close.nsecsElapsed() / 1e6;
        }
        // Replaces the time importFile measured, which leaves out opening and closing the tables.
        // The rate and the ratios below use this longer time.
        run.seconds = total.nsecsElapsed() / 1e9;
        seconds[i] = run.seconds;
        // Ratios are import time over .import time, so less is better: 12 s against 8 s by key and
        // 10 s unsorted print as 1.50 and 1.20.
        std::printf("%-28s %8.2f s %10.0f lines/s  %5.2f x .import by key (%5.2f x unsorted)  commits %3d"
                    "  longest step %6.1f ms  close %6.1f ms  cpu %6.2f s  -wal %5.1f MB\n",
                    importTitles[i], run.seconds, run.lines / run.seconds, run.seconds / reference.byKey,
                    run.seconds / reference.unsorted, run.commits, run.longestStepMs, closeMs, run.cpuSeconds, walMegabytes(cica));
        const QString name = prefix + QLatin1String(importNames[i]);
        printFigure(name + QStringLiteral("_ratio"), run.seconds / reference.byKey);
        printFigure(name + QStringLiteral("_unsorted_ratio"), run.seconds / reference.unsorted);
        printFigure(name + QStringLiteral("_s"), run.seconds);
        printFigure(name + QStringLiteral("_step_ms"), run.longestStepMs);
        printFigure(name + QStringLiteral("_close_ms"), closeMs);
    }
    // A new catalogue object counts what the three imports left. Had the second import added its
    // rows again instead of finding them, 1000 lines would have become 2000 rows.
    TableFilesCatalogue cat(Aliases(cica, cica));
    if (!cat.open(Table::Files))
        return failure(cat.lastError());
    const auto stored = FileTable(cat).count();
    // A count that could not be read appears as -1 in the message.
    if (stored != lines)
        return failure(QStringLiteral("FILES.DB holds %1 rows, expected %2").arg(stored.value_or(-1)).arg(lines));
    return seconds;
}

Done importSets(const ImportSource &source, const QString &indexPath, const QString &gzipPath, bool gzipFirst,
                const QString &workdir, qint64 lines, const Baseline &reference)
{
    // Each set of imports starts with the writes of the one before on disk.
    auto plainSet = [&] {
        ::sync();
        // The empty prefix gives the plain figures names such as first_ratio, apart from
        // gz_first_ratio of the other set.
        return threeImports(source, indexPath, workdir + QStringLiteral("/cica"), lines, reference, QString());
    };
    // The same listing gzip-compressed, into a catalogue of its own.
    auto gzipSet = [&] {
        ::sync();
        std::printf("through %s:\n", qPrintable(QFileInfo(gzipPath).fileName()));
        return threeImports(source, gzipPath, workdir + QStringLiteral("/cica-gz"), lines, reference,
                            QStringLiteral("gz_"));
    };
    // Holds a failure until the gzip set has run. That happens either here or after the plain set,
    // so the values read at the end are there. The test does not look at the path, so gzipFirst
    // needs a gzipPath.
    Outcome<std::array<double, 3>> gz = failure(QStringLiteral("the gzip copy was not imported"));
    if (gzipFirst && !(gz = gzipSet()))
        return failure(gz.error);
    const auto plain = plainSet();
    if (!plain)
        return failure(plain.error);
    // Without a gzip copy the run ends here, and the figures for reading alone are not printed
    // either.
    if (gzipPath.isEmpty())
        return done();
    if (!gzipFirst && !(gz = gzipSet()))
        return failure(gz.error);
    // What the inflating costs, apart from the catalogue's work.
    const auto plainRead = readSeconds(indexPath);
    if (!plainRead)
        return failure(plainRead.error);
    const auto gzipRead = readSeconds(gzipPath);
    if (!gzipRead)
        return failure(gzipRead.error);
    // The two reading times can be compared only if both files gave the same number of lines.
    if (gzipRead->lines != plainRead->lines)
        return failure(QStringLiteral("the gzip copy reads as %1 lines, the plain file as %2")
                           .arg(gzipRead->lines)
                           .arg(plainRead->lines));
    const double plainSeconds = plainRead->seconds;
    const double gzipSeconds = gzipRead->seconds;
    std::printf("reading alone: %.3f s plain, %.3f s through .gz: %.3f s more, %.3f x the plain first import\n",
                plainSeconds, gzipSeconds, gzipSeconds - plainSeconds, (gzipSeconds - plainSeconds) / (*plain)[0]);
    printFigure(QStringLiteral("read_s"), plainSeconds);
    printFigure(QStringLiteral("gz_read_s"), gzipSeconds);
    // The extra is given as a share of the plain first import: 0.9 s against 0.5 s beside an
    // import of 20 s gives 0.02.
    printFigure(QStringLiteral("gz_read_extra_vs_first"), (gzipSeconds - plainSeconds) / (*plain)[0]);
    for (size_t i = 0; i < 3; ++i) {
        std::printf("%-28s %8.2f x the plain file\n", importTitles[i], (*gz)[i] / (*plain)[i]);
        printFigure(QStringLiteral("gz_%1_vs_plain").arg(QLatin1String(importNames[i])), (*gz)[i] / (*plain)[i]);
    }
    return done();
}

Outcome<Figures> runMeasures(const QStringList &arguments, int runs, bool gzip)
{
    // With no gzip set there is no order to alternate, so all runs go out in one call.
    if (!gzip)
        return runSeparately(arguments, runs);
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        // Even runs start with the plain file and odd ones with the gzip copy, so three runs go
        // plain, gzip, plain. Only an even number of runs gives both the same number of first
        // places.
        std::printf("== run %d of %d, %s first\n", run + 1, runs, run % 2 ? "gzip" : "plain");
        // One run is asked for at a time because the added last argument differs from run to run.
        const auto one = runSeparately(
            arguments + QStringList{run % 2 ? QStringLiteral("gzip-first") : QStringLiteral("plain-first")}, 1);
        // The first run to fail ends the measuring, and the figures gathered so far are dropped.
        if (!one)
            return one;
        // Values are appended under their name, so each name ends up with the values of all runs,
        // in run order.
        for (const auto &[key, values] : *one)
            figures[key].insert(figures[key].end(), values.cbegin(), values.cend());
    }
    return figures;
}

void printGzipSummary(const Figures &f)
{
    // This figure belongs to the last ones a run prints, after both sets and both readings, so its
    // presence shows that the others were measured too.
    if (!f.count(QStringLiteral("gz_first_vs_plain")))
        return;
    printSummaryLine(f, QStringLiteral("read_s"), QStringLiteral("reading alone, plain"), QStringLiteral("s"), 3);
    printSummaryLine(f, QStringLiteral("gz_read_s"), QStringLiteral("reading alone, through .gz"),
                     QStringLiteral("s"), 3);
    printSummaryLine(f, QStringLiteral("gz_read_extra_vs_first"),
                     QStringLiteral("reading's extra through .gz, x the plain first import"), QString(), 3);
    // The names follow those of threeImports and importSets, such as gz_second_ratio. Seconds,
    // longest step and closing time are not summarised here.
    for (size_t i = 0; i < 3; ++i) {
        const QString name = QLatin1String(importNames[i]);
        const QString title = QLatin1String(importTitles[i]);
        printSummaryLine(f, QStringLiteral("gz_%1_ratio").arg(name),
                         title + QStringLiteral(" through .gz, x .import by key"), QString(), 2);
        printSummaryLine(f, QStringLiteral("gz_%1_unsorted_ratio").arg(name),
                         title + QStringLiteral(" through .gz, x .import unsorted"), QString(), 2);
        printSummaryLine(f, QStringLiteral("gz_%1_vs_plain").arg(name),
                         title + QStringLiteral(" through .gz, x the plain file"), QString(), 2);
    }
}

} // namespace tarnwick::bench
