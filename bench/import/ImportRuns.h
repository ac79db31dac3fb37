#pragma once

#include "Outcome.h"

#include "importer/ImportSession.h"

#include <QString>

namespace tarnwick {
class TableFilesCatalogue;
}

namespace tarnwick::bench {

// Steps of this many lines, as the form with "Import Interleave" 1000.
constexpr int linesPerStep = 1000;

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    double longestStepMs = 0;
    double finishMs = 0; // the last lookups and commit, after the last step
    qint64 lines = 0;
    int commits = 0;
};

// Processor time of the calling thread: the import's own, without the
// checkpoints of the catalogue's worker thread.
double threadCpuSeconds();

// Makes and opens CTGRY.DB and FILES.DB.
Done openCatalogue(TableFilesCatalogue &cat);

// One import of the whole file by the routine, in work steps of
// linesPerStep lines, as the import window drives it.
Outcome<Run> importFile(TableFilesCatalogue &cat, const QString &indexPath, const QString &sourceName,
                        const QString &routine, const QString &address,
                        qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs);

// The sqlite3 tool's .import of the pre-parsed rows into a table with
// FILES.DB's key, as the tool does it by default: rollback journal,
// synchronous FULL, one transaction around the whole .import. The tool is
// asked for its journal mode and synchronous setting first; they are
// printed, so the baseline's settings stand beside its time.
Outcome<double> sqliteImport(const QString &sqlite3, const QString &dbPath, const QString &csvPath,
                             qint64 lines);

// The baseline the imports are measured against: the .import of the rows in
// key order (see KeyOrder.h), the target's, and beside it that of the same
// rows in the order of the index.
struct Baseline {
    double byKey = 0;
    double unsorted = 0;
};

// Both .imports, the rows in key order first (from keyOrderPath(csvPath)),
// printed, and their figures import_s and import_unsorted_s.
Outcome<Baseline> sqliteImports(const QString &sqlite3, const QString &dbPath, const QString &csvPath,
                                qint64 lines);

// The size of FILES.DB's -wal file: how far it grew since it last started again.
double walMegabytes(const QString &cica);

} // namespace tarnwick::bench
