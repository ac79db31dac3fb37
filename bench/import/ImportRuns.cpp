#include "ImportRuns.h"

#include "catalogue/Aliases.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/Configuration.h"
#include "catalogue/Schema.h"
#include "importer/IndexImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

namespace tarnwick::bench {

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

std::optional<Run> importFile(Catalogue &cat, const QString &indexPath, const QString &sourceName,
                              const QString &routine, const QString &address, QString *error,
                              qint64 commitIntervalMs)
{
    TableFilesWriter writer(cat);
    IndexImport import(writer, sourceName, routine, defaultArchiveHost(), commitIntervalMs);
    import.setSourceAddress(address);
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

double walMegabytes(const QString &cica)
{
    return QFileInfo(cica + QStringLiteral("/FILES.DB-wal")).size() / 1048576.0;
}

} // namespace tarnwick::bench
