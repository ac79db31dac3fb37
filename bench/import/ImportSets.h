#pragma once

#include "BenchRuns.h"
#include "ImportRuns.h"

#include <QString>
#include <QStringList>

#include <array>

namespace tarnwick::bench {

// What the imports of a benchmark read their index as.
struct ImportSource {
    QString sourceName;
    QString routine;
    QString address; // the source's address; empty for none
};

// Three imports of the index into a new catalogue in `cica`, each from the
// opening of the tables to their closing, which includes the last commit and
// the final copy of the -wal file into the table; then FILES.DB must hold
// `lines` rows. Their times in seconds, each also as ratios to both
// .imports of `reference`; the figures' names begin with `prefix`.
Outcome<std::array<double, 3>> threeImports(const ImportSource &source, const QString &indexPath,
                                            const QString &cica, qint64 lines, const Baseline &reference,
                                            const QString &prefix);

// One run's imports after the .imports of `reference`: three of the
// index into a new catalogue in `workdir`, and, when `gzipPath` is given,
// three of that gzip copy into another (first when `gzipFirst`), then each
// read alone and the copy's imports as ratios to the plain file's.
Done importSets(const ImportSource &source, const QString &indexPath, const QString &gzipPath, bool gzipFirst,
                const QString &workdir, qint64 lines, const Baseline &reference);

// `runs` runs of this program with `arguments`, each in a process of its
// own; with `gzip`, the plain and gzip imports take turns at going first, run
// by run (the last argument then says which: "plain-first" or "gzip-first").
Outcome<Figures> runMeasures(const QStringList &arguments, int runs, bool gzip);

// The summary lines of the gzip figures, when the runs have them.
void printGzipSummary(const Figures &f);

} // namespace tarnwick::bench
