#pragma once

#include "Outcome.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tarnwick::bench {

// A measurement is run several times, each run in a process of its own, so
// that each run's peak memory is its own and one run's heap never carries
// into the next. A run prints its figures as lines "figure KEY VALUE"; the
// parent collects them and prints each figure's minimum, median and maximum.

// Prints one figure of this run (and flushes, so a parent reads it at once).
void printFigure(const QString &key, double value);

// The figures of every run, by key, in run order.
using Figures = std::map<QString, std::vector<double>>;

// Starts this program again with `arguments`, `runs` times one after the
// other. Each run's other output is passed through. Fails, naming the run,
// when a run cannot start, does not end normally or prints no figure.
Outcome<Figures> runSeparately(const QStringList &arguments, int runs);
// The same, each run given one more argument, "0" or "1" by turns, so that
// the two sides a run compares take turns at going first.
Outcome<Figures> runAlternately(const QStringList &arguments, int runs);

struct Summary {
    double min = 0;
    double median = 0;
    double max = 0;
};
std::optional<Summary> summarize(const Figures &figures, const QString &key);

// One line of the summary table: label, then min / median / max of `key`
// with `decimals` decimals and the unit, or "not measured".
void printSummaryLine(const Figures &figures, const QString &key, const QString &label,
                      const QString &unit, int decimals);

// The process's peak resident memory (VmHWM) and current one (VmRSS), in MB.
double peakMegabytes();
double residentMegabytes();

} // namespace tarnwick::bench
