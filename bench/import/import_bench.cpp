// Import benchmark: times the import's parser, session and catalogue code
// against the sqlite3 tool's .import of the same rows. Run by hand (see
// bench/README.md), never by ctest.
#include "IndexGenerator.h"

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

#include <cstdio>
#include <optional>

using namespace tarnwick;

namespace {

const QString sourceName = QStringLiteral("CICA/Windows");
constexpr int linesPerStep = 1000; // as the form with "Import Interleave" 1000

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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
    run.longestStepMs = std::max(run.longestStepMs, last.nsecsElapsed() / 1e6);
    run.lines = import.linesRead();
    run.commits = import.commits();
    run.seconds = total.nsecsElapsed() / 1e9;
    run.cpuSeconds = threadCpuSeconds() - cpuAtStart;
    return run;
}

// The sqlite3 tool's .import of the pre-parsed rows into a table with FILES.DB's key.
std::optional<double> sqliteImport(const QString &sqlite3, const QString &dbPath,
                                   const QString &csvPath, QString *error)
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
    tool.write(QByteArray(tableDefinition(Table::Files)) + ";\n");
    tool.write(".import --csv '" + csvPath.toUtf8() + "' FILES\n");
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QByteArray err = tool.readAllStandardError();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0 || !err.isEmpty()) {
        *error = QStringLiteral("sqlite3 .import failed: %1").arg(QString::fromUtf8(err));
        return std::nullopt;
    }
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

void print(const char *name, const Run &run, double reference, double walMb)
{
    std::printf("%-28s %8.2f s %10.0f lines/s  %5.2f x .import  commits %3d  longest step %6.1f ms"
                "  cpu %6.2f s  -wal %5.1f MB\n",
                name, run.seconds, run.lines / run.seconds, run.seconds / reference, run.commits,
                run.longestStepMs, run.cpuSeconds, walMb);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: import_bench [--lines N] [--categories M] [--workdir DIR] [--sqlite3 PATH]\n"
                 "       import_bench --generate N M INDEX CSV\n"
                 "       import_bench --import-into CICA_DIR INDEX [--commit-ms MS]\n");
    return 2;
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
        std::printf("imported %lld lines in %.2f s (cpu %.2f s), %d commits, longest step %.1f ms\n",
                    run->lines, run->seconds, run->cpuSeconds, run->commits, run->longestStepMs);
        return 0;
    }

    qint64 lines = 1000000;
    int categories = 5000;
    QString workdir;
    QString sqlite3 = QStringLiteral("sqlite3");
    for (int i = 0; i < args.size(); ++i) {
        const QString value = args.value(i + 1);
        if (args[i] == u"--lines")
            lines = value.toLongLong();
        else if (args[i] == u"--categories")
            categories = value.toInt();
        else if (args[i] == u"--workdir")
            workdir = value;
        else if (args[i] == u"--sqlite3")
            sqlite3 = value;
        else
            return usage();
        ++i;
    }
    if (lines <= 0 || categories <= 0 || lines / categories > 9999)
        return fail(QStringLiteral("need lines > 0, categories > 0, at most 9999 lines a category"));

    QTemporaryDir temp(workdir.isEmpty() ? QDir::tempPath() + "/tarnwick-bench-XXXXXX"
                                         : workdir + "/tarnwick-bench-XXXXXX");
    if (!temp.isValid())
        return fail(QStringLiteral("cannot make a work folder"));
    const QString indexPath = temp.filePath("index.txt");
    const QString csvPath = temp.filePath("rows.csv");
    const QString cica = temp.filePath("cica");
    QDir().mkpath(cica);

    std::printf("generating %lld file lines in %d categories in %s\n", lines, categories,
                qPrintable(temp.path()));
    std::fflush(stdout);
    // In a child, so that the peak memory below is the imports' own: the
    // generator's buffers grow with the number of lines.
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--generate"), QString::number(lines), QString::number(categories),
                     indexPath, csvPath});
    if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit
        || generator.exitCode() != 0)
        return fail(QStringLiteral("generating the index failed"));

    const auto reference = sqliteImport(sqlite3, temp.filePath("import.db"), csvPath, &error);
    if (!reference)
        return fail(error);
    std::printf("%-28s %8.2f s %10.0f rows/s\n", "sqlite3 .import", *reference, lines / *reference);
    std::fflush(stdout);

    Catalogue cat(Aliases(cica, cica));
    if (!openCatalogue(cat, &error))
        return fail(error);
    const char *names[] = {"first import (all new)", "second import (0 -> 1)",
                           "third import (no change)"};
    for (const char *name : names) {
        const auto run = importFile(cat, indexPath, &error);
        if (!run)
            return fail(error);
        print(name, *run, *reference, walMegabytes(cica));
        std::fflush(stdout);
    }
    const auto stored = FileTable(cat).count();
    if (stored != lines)
        return fail(QStringLiteral("FILES.DB holds %1 rows, expected %2")
                        .arg(stored.value_or(-1))
                        .arg(lines));
    std::printf("peak memory %.1f MB\n", peakKilobytes() / 1024.0);
    return 0;
}
