// The fetch benchmark: a listing of N MB fetched from a local nginx by
// ListingFetch and by the curl command, one after the other in each run
// (which goes first alternates), each run in a process of its own, then once
// more through FetchJob with the event loop timed. curl is
// timed to its exit and to its file synced to the disk, which ListingFetch
// does before it replaces a listing; and the same bytes are written from
// memory and synced, the disk's own limit for any fetch that syncs. Run by
// hand (bench/README.md), never by ctest.

#include "BenchRuns.h"
#include "ReaderBench.h"

#include "fetch/FetchJob.h"
#include "fetch/ListingFetch.h"
#include "tests/support/net/NginxTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {
int usage()
{
    std::fprintf(stderr, "usage: fetch_bench [--runs N] [--megabytes N] [--gzip] [--workdir DIR]\n");
    return 2;
}

// A listing of about `megabytes` MB, ls-lR lines that differ, optionally as gzip.
bool writeListing(const QString &path, int megabytes, bool gzip)
{
    QByteArray text;
    const qint64 size = qint64(megabytes) * 1000 * 1000;
    for (qint64 i = 0; text.size() < size; ++i)
        text += "-rw-r--r--   1 ftp ftp " + QByteArray::number(i * 7919 % 1000003) + " Sep 25 04:44 file" +
                QByteArray::number(i) + ".lha\n";
    if (gzip) {
        QFile raw(path + QStringLiteral(".txt"));
        if (!raw.open(QIODevice::WriteOnly) || raw.write(text) != text.size())
            return false;
        raw.close();
        // As gzip(1) makes the file a server would publish.
        const bool compressed = bool(gzipCopy(raw.fileName(), path));
        raw.remove();
        return compressed;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

struct CurlTimes {
    double exited = -1; // when the curl command ends
    double synced = -1; // and its file is on the disk, as ListingFetch's is before its rename
};

CurlTimes curlSeconds(const QString &url, const QString &target)
{
    CurlTimes times;
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-sSfR"), QStringLiteral("-o"), target, url}) != 0)
        return times;
    times.exited = t.nsecsElapsed() / 1e9;
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY);
    if (fd < 0 || ::fdatasync(fd) != 0)
        return {};
    ::close(fd);
    times.synced = t.nsecsElapsed() / 1e9;
    return times;
}

// The disk's own rate for as many bytes: the listing's first 256 KiB (the
// piece curl and ListingFetch write at a time) written over and over from
// memory, then synced, as a fetched listing must be before its rename. No
// fetch that syncs can be faster than this.
double diskSeconds(const QString &from, const QString &target)
{
    QFile in(from);
    constexpr qint64 piece = 256 * 1024;
    const qint64 size = in.size();
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = in.read(piece);
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || bytes.isEmpty())
        return -1;
    QElapsedTimer t;
    t.start();
    for (qint64 at = 0; at < size; at += bytes.size()) {
        const size_t n = size_t(std::min<qint64>(bytes.size(), size - at));
        if (::write(fd, bytes.constData(), n) != ssize_t(n))
            return ::close(fd), -1;
    }
    const bool synced = ::fdatasync(fd) == 0;
    const double seconds = t.nsecsElapsed() / 1e9;
    ::close(fd);
    return synced ? seconds : -1;
}

struct FetchTimes {
    double lastByte = -1; // when the last byte has been written (to the kernel)
    double inPlace = -1;  // and the listing is synced and renamed into place
};

FetchTimes fetchSeconds(const QString &url, const QString &target)
{
    FetchTimes times;
    QElapsedTimer t;
    fetch::FetchControl control;
    // libcurl reports progress after each piece has been taken, so this is
    // the time the last piece was written.
    control.progress = [&](qint64 received, qint64 total, double) {
        if (times.lastByte < 0 && total > 0 && received == total)
            times.lastByte = t.nsecsElapsed() / 1e9;
    };
    t.start();
    const fetch::FetchResult r = fetch::ListingFetch({}, control).fetch(url, target);
    if (r.outcome != fetch::FetchOutcome::Fetched) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return {};
    }
    times.inPlace = t.nsecsElapsed() / 1e9;
    return times;
}

// The same fetch through FetchJob, with the event loop of this thread timed
// meanwhile as a window's would be: the longest gap between 5 ms ticks.
double jobGapMilliseconds(const QString &url, const QString &target)
{
    fetch::FetchJob job({fetch::FetchJob::Kind::Listing, url, target, {}, {}});
    QEventLoop loop;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    bool ok = false;
    QObject::connect(&job, &fetch::FetchJob::finished, [&](const fetch::FetchResult &r) {
        ok = r.outcome == fetch::FetchOutcome::Fetched;
        loop.quit();
    });
    sinceTick.start();
    tick.start();
    job.start();
    loop.exec();
    return ok ? longest / 1e6 : -1;
}

int measure(const QString &url, const QString &folder, bool fetchFirst)
{
    QTemporaryDir dir(folder + QStringLiteral("/fetch-run-XXXXXX"));
    const QString name = url.section(u'/', -1);
    const QString ours = dir.filePath(QStringLiteral("tarnwick-") + name);
    const QString theirs = dir.filePath(QStringLiteral("curl-") + name);
    FetchTimes fetchS;
    CurlTimes curlS;
    if (fetchFirst) {
        fetchS = fetchSeconds(url, ours);
        curlS = curlSeconds(url, theirs);
    } else {
        curlS = curlSeconds(url, theirs);
        fetchS = fetchSeconds(url, ours);
    }
    if (fetchS.inPlace <= 0 || fetchS.lastByte <= 0 || curlS.synced <= 0 ||
        QFileInfo(ours).size() != QFileInfo(theirs).size())
        return std::fprintf(stderr, "a fetch failed\n"), 1;
    const double diskS = diskSeconds(theirs, dir.filePath(QStringLiteral("disk-") + name));
    if (diskS <= 0)
        return std::fprintf(stderr, "the disk's write failed\n"), 1;
    const double mb = QFileInfo(ours).size() / 1e6;
    const double gap = jobGapMilliseconds(url, dir.filePath(QStringLiteral("job-") + name));
    if (gap < 0)
        return std::fprintf(stderr, "the FetchJob fetch failed\n"), 1;
    printFigure(QStringLiteral("fetch_mbps"), mb / fetchS.inPlace);
    printFigure(QStringLiteral("fetch_lastbyte_mbps"), mb / fetchS.lastByte);
    printFigure(QStringLiteral("curl_mbps"), mb / curlS.exited);
    printFigure(QStringLiteral("curl_synced_mbps"), mb / curlS.synced);
    printFigure(QStringLiteral("ratio"), curlS.exited / fetchS.inPlace);
    printFigure(QStringLiteral("ratio_synced"), curlS.synced / fetchS.inPlace);
    printFigure(QStringLiteral("disk_mbps"), mb / diskS);
    printFigure(QStringLiteral("ratio_disk"), diskS / fetchS.inPlace);
    printFigure(QStringLiteral("gap_ms"), gap);
    printFigure(QStringLiteral("peak_mb"), peakMegabytes());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == u"--measure")
        return measure(args[1], args[2], args[3] == u"1");
    int runs = 5;
    int megabytes = 50;
    bool gzip = false;
    QString workdir = QDir::tempPath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--gzip")
            gzip = true;
        else if (i + 1 < args.size() && args[i] == u"--runs")
            runs = args[++i].toInt();
        else if (i + 1 < args.size() && args[i] == u"--megabytes")
            megabytes = args[++i].toInt();
        else if (i + 1 < args.size() && args[i] == u"--workdir")
            workdir = args[++i];
        else
            return usage();
    }
    if (runs < 1 || megabytes < 1)
        return usage();
    QTemporaryDir dir(workdir + QStringLiteral("/fetch-bench-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("www"));
    const QString name = gzip ? QStringLiteral("ls-lR.gz") : QStringLiteral("ls-lR");
    if (!QDir().mkpath(root) || !writeListing(root + u'/' + name, megabytes, gzip))
        return std::fprintf(stderr, "cannot write the listing in %s\n", qPrintable(root)), 1;
    net::testing::NginxTestServer server(root);
    if (!server.isRunning())
        return std::fprintf(stderr, "%s\n", qPrintable(server.lastError())), 1;
    const QString url = server.url(u'/' + name);
    std::printf("%s, %.1f MB, from %s\n", qPrintable(name), QFileInfo(root + u'/' + name).size() / 1e6,
                qPrintable(url));
    std::fflush(stdout);

    const auto figures = runAlternately({QStringLiteral("--measure"), url, dir.path()}, runs);
    if (!figures)
        return std::fprintf(stderr, "%s\n", qPrintable(figures.error)), 1;
    const Figures &all = *figures;
    std::printf("\n%d runs: min / median / max\n", runs);
    printSummaryLine(all, QStringLiteral("fetch_mbps"), QStringLiteral("ListingFetch"), QStringLiteral("MB/s"), 0);
    printSummaryLine(all, QStringLiteral("fetch_lastbyte_mbps"), QStringLiteral("ListingFetch, to its last byte written"),
                     QStringLiteral("MB/s"), 0);
    printSummaryLine(all, QStringLiteral("curl_mbps"), QStringLiteral("curl command"), QStringLiteral("MB/s"), 0);
    printSummaryLine(all, QStringLiteral("curl_synced_mbps"), QStringLiteral("curl command, then its file synced"),
                     QStringLiteral("MB/s"), 0);
    printSummaryLine(all, QStringLiteral("ratio"), QStringLiteral("ListingFetch ÷ curl, throughput"), QString(), 2);
    printSummaryLine(all, QStringLiteral("ratio_synced"), QStringLiteral("ListingFetch ÷ curl and sync, throughput"),
                     QString(), 2);
    printSummaryLine(all, QStringLiteral("disk_mbps"), QStringLiteral("the same bytes written from memory and synced"),
                     QStringLiteral("MB/s"), 0);
    printSummaryLine(all, QStringLiteral("ratio_disk"), QStringLiteral("ListingFetch ÷ that write, throughput"),
                     QString(), 2);
    printSummaryLine(all, QStringLiteral("gap_ms"), QStringLiteral("longest event-loop gap during a FetchJob"),
                     QStringLiteral("ms"), 1);
    printSummaryLine(all, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
    return 0;
}
