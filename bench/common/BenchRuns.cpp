/*
 * Runs the current program again as child processes and gathers the figures they print, then
 * reduces them to minimum, median and maximum. A child writes its figures through printFigure to
 * standard output, which runSeparately reads from a pipe and sorts into figures and text to pass
 * on. The printed line is thus the only link between the two processes, and its writer and parser
 * must change together.
 */
#include "BenchRuns.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace tarnwick::bench {

namespace {
// Finds the line that starts with `field` and converts its kB count to MB: "VmHWM: 20480 kB" gives
// 20. Gives -1 when the file cannot be opened or has no such line.
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}
} // namespace

void printFigure(const QString &key, double value)
{
    // The key must hold no space, as the parent accepts exactly three words.
    std::printf("figure %s %.6g\n", qPrintable(key), value);
    std::fflush(stdout);
}

Outcome<Figures> runSeparately(const QStringList &arguments, int runs)
{
    Figures figures;
    for (int run = 1; run <= runs; ++run) {
        std::printf("-- run %d of %d\n", run, runs);
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForStarted())
            return failure(QStringLiteral("run %1 did not start").arg(run));
        int printed = 0;
        // canReadLine leaves a partly received line in the buffer until its newline arrives.
        auto readLines = [&] {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine();
                const QList<QByteArray> words = line.trimmed().split(' ');
                if (words.size() == 3 && words[0] == "figure") {
                    figures[QString::fromUtf8(words[1])].push_back(words[2].toDouble());
                    ++printed;
                } else {
                    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                    std::fflush(stdout);
                }
            }
        };
        while (child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(1000);
            readLines();
        }
        // Output that came in as the child ended may still be buffered after the loop.
        readLines();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return failure(QStringLiteral("run %1 failed (exit code %2)").arg(run).arg(child.exitCode()));
        if (printed == 0)
            return failure(QStringLiteral("run %1 printed no figure").arg(run));
    }
    return figures;
}

Outcome<Figures> runAlternately(const QStringList &arguments, int runs)
{
    Figures all;
    for (int run = 0; run < runs; ++run) {
        // One child per call, because the last argument changes from run to run: 0, 1, 0 and so
        // on.
        const auto one = runSeparately(QStringList(arguments) << QString::number(run % 2), 1);
        if (!one)
            return failure(one.error);
        for (const auto &[key, values] : *one)
            all[key].insert(all[key].end(), values.begin(), values.end());
    }
    return all;
}

std::optional<Summary> summarize(const Figures &figures, const QString &key)
{
    const auto it = figures.find(key);
    if (it == figures.end() || it->second.empty())
        return std::nullopt;
    // Sorts a copy, so the caller's figures stay in run order.
    std::vector<double> values = it->second;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count takes the mean of the middle two: 1, 2, 4, 9 gives 3.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return Summary{values.front(), median, values.back()};
}

void printSummaryLine(const Figures &figures, const QString &key, const QString &label,
                      const QString &unit, int decimals)
{
    const std::optional<Summary> s = summarize(figures, key);
    if (!s) {
        std::printf("  %-58s not measured\n", qPrintable(label));
        return;
    }
    // The key exists here, since summarize found values for it.
    const auto n = figures.at(key).size();
    std::printf("  %-58s %*.*f / %*.*f / %*.*f %s  (%zu runs)\n", qPrintable(label), 8, decimals,
                s->min, 8, decimals, s->median, 8, decimals, s->max, qPrintable(unit), n);
    std::fflush(stdout);
}

double peakMegabytes()
{
    return statusMegabytes("VmHWM:");
}

double residentMegabytes()
{
    return statusMegabytes("VmRSS:");
}

} // namespace tarnwick::bench
