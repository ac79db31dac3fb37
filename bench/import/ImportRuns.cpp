/*
 * Times one import of an index and, as its yardstick, the sqlite3 tool's .import of the same rows.
 * An import needs the tables opened first; it then runs in steps and a finish, which are timed
 * separately. The yardstick runs in a child process fed through its standard input, once with the
 * rows in key order and once in index order, on the same database path. Failures come back as the
 * error of the outcome, and nothing is kept between calls but the files on disk.
 */
#include "ImportRuns.h"

#include "BenchRuns.h"
#include "KeyOrder.h"

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"
#include "catalogue/files/TableFilesWriter.h"
#include "catalogue/Schema.h"
#include "importer/IndexImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

namespace tarnwick::bench {

// Adds user and system time, so 2 s and 1 s with 400000 and 200000 microseconds give 3.6. Only the
// difference of two readings taken on the same thread means anything.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This also runs on tables that already hold rows, as before the second and third import of a set.
// The first table that fails ends it.
Done openCatalogue(TableFilesCatalogue &cat)
{
    for (Table t : {Table::Category, Table::Files}) {
        if (!cat.create(t) || !cat.open(t))
            return failure(cat.lastError());
    }
    return done();
}

Outcome<Run> importFile(TableFilesCatalogue &cat, const QString &indexPath, const QString &sourceName,
                        const QString &routine, const QString &address, qint64 commitIntervalMs)
{
    TableFilesWriter writer(cat);
    IndexImport import(writer, sourceName, routine, defaultArchiveHost(), commitIntervalMs);
    import.setSourceAddress(address);
    if (!import.open(indexPath))
        return failure(import.openError());
    Run run;
    QElapsedTimer total;
    // Started once the index is open, so the run's seconds cover the steps and the finish but not
    // the opening.
    total.start();
    const double cpuAtStart = threadCpuSeconds();
    for (bool done = false; !done;) {
        QElapsedTimer step;
        step.start();
        const IndexImport::StepResult result = import.step(linesPerStep);
        if (!result.ok())
            return failure(result.lastError());
        // A step that stops for another reason than the end simply leads to the next one.
        done = result.stop == IndexImport::Stop::End;
        run.longestStepMs = std::max(run.longestStepMs, step.nsecsElapsed() / 1e6);
    }
    QElapsedTimer last;
    last.start();
    if (!import.finish())
        return failure(import.lastError());
    run.finishMs = last.nsecsElapsed() / 1e6;
    // Read after finish(), which makes the last commit.
    run.lines = import.linesRead();
    run.commits = import.commits();
    run.seconds = total.nsecsElapsed() / 1e9;
    run.cpuSeconds = threadCpuSeconds() - cpuAtStart;
    return run;
}

Outcome<double> sqliteImport(const QString &sqlite3, const QString &dbPath, const QString &csvPath,
                             qint64 lines)
{
    // A database left over from an earlier call would already have the table and its rows.
    QFile::remove(dbPath);
    QProcess tool;
    tool.setProgram(sqlite3);
    tool.setArguments({QStringLiteral("-batch"), dbPath});
    QElapsedTimer timer;
    timer.start();
    tool.start();
    if (!tool.waitForStarted())
        return failure(QStringLiteral("cannot start %1").arg(sqlite3));
    // Without a value these only ask for the settings. Each prints one line, and with the count
    // below that makes the three lines expected in the output.
    tool.write("PRAGMA journal_mode;\nPRAGMA synchronous;\n");
    // The table has to exist before .import. Otherwise the tool would make one itself, without
    // this key, and take the first row for column names.
    tool.write(QByteArray(tableDefinition(Table::Files)) + ";\n");
    tool.write(".import --csv '" + csvPath.toUtf8() + "' FILES\n");
    tool.write("SELECT count(*) FROM FILES;\n");
    // The end of its input is what makes the tool exit; without this the wait below, which has no
    // time limit, would not return.
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray err = tool.readAllStandardError();
    const QList<QByteArray> out = tool.readAllStandardOutput().trimmed().split('\n');
    QFile::remove(dbPath);
    // Text on the error output counts as failure too, since the tool reports bad rows there and
    // goes on with the next.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0 || !err.isEmpty()
        || out.size() != 3) {
        return failure(QStringLiteral("sqlite3 .import failed: %1").arg(QString::fromUtf8(err)));
    }
    // Catches rows that were left out without a message: 999 stored of 1000 is a failure, not a
    // faster time.
    if (out[2].trimmed().toLongLong() != lines) {
        return failure(QStringLiteral("sqlite3 .import stored %1 rows, expected %2")
                     .arg(QString::fromUtf8(out[2]))
                     .arg(lines));
    }
    const int synchronous = out[1].trimmed().toInt();
    const char *names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    std::printf("sqlite3 .import: journal_mode %s, synchronous %d (%s), one transaction\n",
                out[0].trimmed().constData(), synchronous,
                synchronous >= 0 && synchronous < 4 ? names[synchronous] : "?");
    return seconds;
}

Outcome<Baseline> sqliteImports(const QString &sqlite3, const QString &dbPath, const QString &csvPath,
                                qint64 lines)
{
    // The key order file must already exist; it is not made here. The figures are printed only
    // after both .imports have succeeded, so a failed run leaves neither.
    const auto byKey = sqliteImport(sqlite3, dbPath, keyOrderPath(csvPath), lines);
    if (!byKey)
        return failure(byKey.error);
    std::printf("%-28s %8.2f s %10.0f rows/s\n", "sqlite3 .import, key order", *byKey, lines / *byKey);
    const auto unsorted = sqliteImport(sqlite3, dbPath, csvPath, lines);
    if (!unsorted)
        return failure(unsorted.error);
    std::printf("%-28s %8.2f s %10.0f rows/s\n", "sqlite3 .import, index order", *unsorted, lines / *unsorted);
    printFigure(QStringLiteral("import_s"), *byKey);
    printFigure(QStringLiteral("import_unsorted_s"), *unsorted);
    return Baseline{*byKey, *unsorted};
}

// A missing file counts as 0. The unit is 1048576 bytes, so 4194304 bytes give 4.0.
double walMegabytes(const QString &cica)
{
    return QFileInfo(cica + QStringLiteral("/FILES.DB-wal")).size() / 1048576.0;
}

} // namespace tarnwick::bench
