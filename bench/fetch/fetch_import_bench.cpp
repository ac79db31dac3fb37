// Fetch and import: a gzip ls-lR listing of N lines from a local nginx,
// fetched by FetchJob (as Fetch Listing does) and imported, against the curl
// command's fetch of it followed by the same import. Each run in a process
// of its own, each side into a fresh catalogue; which goes first alternates.
// Run by hand (bench/README.md), never by ctest.

#include "BenchRuns.h"
#include "ReaderBench.h"
#include "ImportRuns.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "fetch/FetchJob.h"
#include "tests/support/net/NginxTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {
// Both sides import with this same source name, routine and address, so the fetch is the only part
// in which their timings differ.
const QString sourceName = QStringLiteral("Bench/ls-lR");
const QString routine = QStringLiteral("ls-lR");
const QString address = QStringLiteral("ftp.example.org");

// Returns 2 for a bad command line, where a run that fails ends with 1.
int usage()
{
    std::fprintf(stderr, "usage: fetch_import_bench [--runs N] [--lines N] [--workdir DIR]\n");
    return 2;
}

// `lines` ls-lR lines in folders of 500 files, compressed as gzip(1) does.
bool writeListing(const QString &path, qint64 lines)
{
    // The plain text sits beside the target as path + ".txt" and is removed once gzipCopy has run,
    // whether or not that worked. A failed write returns earlier and leaves it to go with the
    // caller's temporary folder.
    QFile raw(path + QStringLiteral(".txt"));
    if (!raw.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (qint64 i = 0; i < lines; ++i) {
        if (i % 500 == 0)
            block += "\n/pub/dir" + QByteArray::number(i / 500) + ":\ntotal 500\n";
        // The size depends on i alone, so the same line count gives the same listing each time:
        // file 1 has 7919 bytes, file 127 has 1005713 % 1000003 = 5710.
        block += "-rw-r--r--   1 ftp ftp " + QByteArray::number(i * 7919 % 1000003) + " Sep 25  1995 file" +
                 QByteArray::number(i) + ".lha\n";
        // Written out whenever the block passes 1 MiB, which keeps memory use flat for long
        // listings. The write after the loop takes the rest.
        if (block.size() > (1 << 20)) {
            if (raw.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    if (raw.write(block) != block.size())
        return false;
    // Closing flushes what QFile still buffers. gzipCopy is given only the file's name, so without
    // this it could read a shortened listing.
    raw.close();
    const bool compressed = bool(gzipCopy(raw.fileName(), path));
    raw.remove();
    return compressed;
}

// Makes a blocking call of the job: the finished handler stores the outcome and ends the local
// event loop. That loop needs the QCoreApplication which main creates first.
bool fetchJob(const QString &url, const QString &target)
{
    fetch::FetchJob job({fetch::FetchJob::Kind::Listing, url, target, {}, {}});
    QEventLoop loop;
    bool ok = false;
    // Connected before start() so that the signal cannot be missed. The handler holds `ok` and
    // `loop` by reference, which works because exec() keeps this function from returning until
    // quit().
    QObject::connect(&job, &fetch::FetchJob::finished, [&](const fetch::FetchResult &r) {
        ok = r.outcome == fetch::FetchOutcome::Fetched;
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
        loop.quit();
    });
    job.start();
    loop.exec();
    return ok;
}

bool curl(const QString &url, const QString &target)
{
    // With -f an HTTP error gives a non-zero exit instead of a saved error page. execute() waits
    // for curl to end and returns a negative number when it cannot be started, so a missing curl
    // counts as a failed fetch too.
    return QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-sSfR"), QStringLiteral("-o"), target, url}) == 0;
}

// Seconds of the fetch and the import into a fresh catalogue in `cica`; -1 on failure.
double fetchAndImport(const QString &url, const QString &cica, bool ours, qint64 &lines)
{
    QDir().mkpath(cica);
    const QString target = cica + QStringLiteral("/ls-lR.gz");
    TableFilesCatalogue cat(Aliases(cica, cica));
    // The comma expression prints the error and then yields -1 as the return value; the failures
    // below use the same form.
    if (const Done opened = openCatalogue(cat); !opened)
        return std::fprintf(stderr, "%s\n", qPrintable(opened.error)), -1;
    // Started only once the catalogue is open, so that setting it up is in neither side's time.
    QElapsedTimer t;
    t.start();
    if (!(ours ? fetchJob(url, target) : curl(url, target)))
        return std::fprintf(stderr, "the %s fetch failed\n", ours ? "FetchJob" : "curl"), -1;
    const auto run = importFile(cat, target, sourceName, routine, address);
    if (!run)
        return std::fprintf(stderr, "%s\n", qPrintable(run.error)), -1;
    // Set only on success; after a failure the caller's count keeps its old value.
    lines = run->lines;
    return t.nsecsElapsed() / 1e9;
}

// The work of one --measure process: both sides run once, each in its own subfolder of a temporary
// folder that goes when this returns, and the figures are printed only if both succeeded.
int measure(const QString &url, const QString &folder, bool oursFirst)
{
    QTemporaryDir dir(folder + QStringLiteral("/fetch-import-run-XXXXXX"));
    qint64 oursLines = 0;
    qint64 theirLines = 0;
    double ours = 0;
    double theirs = 0;
    // Both sides fetch the same file, so the second may find it already cached. The flag lets the
    // caller swap which side has that advantage.
    if (oursFirst) {
        ours = fetchAndImport(url, dir.filePath(QStringLiteral("ours")), true, oursLines);
        theirs = fetchAndImport(url, dir.filePath(QStringLiteral("curl")), false, theirLines);
    } else {
        theirs = fetchAndImport(url, dir.filePath(QStringLiteral("curl")), false, theirLines);
        ours = fetchAndImport(url, dir.filePath(QStringLiteral("ours")), true, oursLines);
    }
    // A failed side returned -1. Unequal line counts would mean the two sides did different work,
    // and then their ratio would say nothing.
    if (ours <= 0 || theirs <= 0 || oursLines != theirLines)
        return std::fprintf(stderr, "a run failed or the imports read different lines\n"), 1;
    printFigure(QStringLiteral("ours_s"), ours);
    printFigure(QStringLiteral("curl_s"), theirs);
    // Taken within one process, from two runs made one after the other: 6 s against 5 s gives 1.2.
    printFigure(QStringLiteral("ratio"), ours / theirs);
    printFigure(QStringLiteral("lines"), double(oursLines));
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Tested before the options, since the loop below would answer --measure with the usage text.
    // The fourth argument gives the order: "1" runs FetchJob first, anything else curl.
    if (args.size() == 4 && args[0] == u"--measure")
        return measure(args[1], args[2], args[3] == u"1");
    int runs = 3;
    qint64 lines = 1000000;
    QString workdir = QDir::tempPath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Without a following value an option matches none of these branches and falls through to
        // usage().
        if (i + 1 < args.size() && args[i] == u"--runs")
            runs = args[++i].toInt();
        else if (i + 1 < args.size() && args[i] == u"--lines")
            lines = args[++i].toLongLong();
        else if (i + 1 < args.size() && args[i] == u"--workdir")
            workdir = args[++i];
        else
            return usage();
    }
    // toInt and toLongLong give 0 for text that is not a number, so "--runs abc" is turned away
    // here as well.
    if (runs < 1 || lines < 1)
        return usage();
    // Holds the served folder and the runs' own folders. Declared before the server, so it is
    // destroyed after it and the files last as long as nginx serves them.
    QTemporaryDir dir(workdir + QStringLiteral("/fetch-import-bench-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("www"));
    if (!QDir().mkpath(root) || !writeListing(root + QStringLiteral("/ls-lR.gz"), lines))
        return std::fprintf(stderr, "cannot write the listing in %s\n", qPrintable(root)), 1;
    net::testing::NginxTestServer server(root);
    if (!server.isRunning())
        return std::fprintf(stderr, "%s\n", qPrintable(server.lastError())), 1;
    const QString url = server.url(QStringLiteral("/ls-lR.gz"));
    std::printf("ls-lR.gz, %lld lines, %.1f MB, from %s\n", static_cast<long long>(lines),
                QFileInfo(root + QStringLiteral("/ls-lR.gz")).size() / 1e6, qPrintable(url));
    // Flushed so that this line comes out before anything printed during the runs.
    std::fflush(stdout);

    // The server must stay alive until this returns, as the runs fetch from its URL.
    const auto figures = runAlternately({QStringLiteral("--measure"), url, dir.path()}, runs);
    if (!figures)
        return std::fprintf(stderr, "%s\n", qPrintable(figures.error)), 1;
    const Figures &all = *figures;
    std::printf("\n%d runs: min / median / max\n", runs);
    printSummaryLine(all, QStringLiteral("ours_s"), QStringLiteral("FetchJob, then the import"), QStringLiteral("s"), 2);
    printSummaryLine(all, QStringLiteral("curl_s"), QStringLiteral("curl command, then the import"), QStringLiteral("s"), 2);
    printSummaryLine(all, QStringLiteral("ratio"), QStringLiteral("ours ÷ curl's, time (goal ≤ 1.2)"), QString(), 2);
    printSummaryLine(all, QStringLiteral("lines"), QStringLiteral("lines read by each import"), QString(), 0);
    return 0;
}
