// What keeping each category's file counts costs an import on the server:
// the same imports through the import's writer with the counting triggers
// on and off, in turn, on one cluster started with a catalogue server's
// settings. Each run makes three imports of N files in categories of 200
// (all new, all found again, nothing to change) on each side, the side that
// goes first alternating from run to run.
//
//   file_counts_bench [--runs R] [--files N]

#include "BenchRuns.h"

#include "catalogue/CatalogueWriter.h"
#include "catalogue/server/PgCatalogue.h"
#include "bench/common/ServerSettings.h"
#include "tests/support/pg/PgTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

constexpr int filesPerCategory = 200;
const char *const triggers[] = {"tarnwick_file_counts_added", "tarnwick_file_counts_changed",
                                "tarnwick_file_counts_removed", "tarnwick_file_counts_emptied"};

// One import of every file, timed to its last commit.
double import(PgCatalogue &cat, qint64 files)
{
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<CatalogueWriter> writer = cat.newWriter();
    bool ok = writer->begin();
    for (qint64 i = 0; i < files && ok; ++i) {
        const qint64 c = i / filesPerCategory;
        const QString path = QStringLiteral("/pub/c%1").arg(c, 5, 10, QLatin1Char('0'));
        if (i % filesPerCategory == 0)
            ok = writer->putCategory({QStringLiteral("S"), QStringLiteral("Category %1").arg(c), path, {}});
        FileRecord r;
        r.sourceName = QStringLiteral("S");
        r.pathName = path;
        // A listing is in name order; the key is in date order.
        r.date = QDate(1990, 1, 1).addDays((i * 7919) % 3650);
        r.fileName = QStringLiteral("file%1.zip").arg(i, 7, 10, QLatin1Char('0'));
        r.description = QStringLiteral("A program of some sort, number %1").arg(i);
        ok = ok && writer->addFile(r);
        if (ok && (i + 1) % 1000 == 0)
            ok = writer->endStep() && ((i + 1) % 50000 != 0 || (writer->commit() && writer->begin()));
    }
    ok = ok && writer->endStep() && writer->finish(std::chrono::milliseconds(500));
    if (!ok) {
        std::fprintf(stderr, "file_counts_bench: %s\n", qPrintable(cat.lastError()));
        return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

bool setTriggers(pg::Connection &admin, bool on)
{
    for (const char *t : triggers)
        if (!admin.run((QByteArray("ALTER TABLE \"FILES\" ") + (on ? "ENABLE" : "DISABLE") + " TRIGGER " + t)
                           .constData()))
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 3;
    qint64 files = 1000000;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--files")
            files = std::max<qint64>(1000, args[i + 1].toLongLong());
    }
    pg::testing::PgTestServer server(true, catalogueServerSettings());
    pg::Connection admin;
    if (!server.isRunning() || !admin.open(server.connectionString()))
        return std::fprintf(stderr, "%s%s\n", qPrintable(server.lastError()), qPrintable(admin.lastError())), 1;
    QTemporaryDir dir;
    Aliases aliases(dir.path(), dir.path());
    PgCatalogue cat(aliases, server.connectionString());
    for (Table t : {Table::Source, Table::Category, Table::Files})
        if (!cat.open(t))
            return std::fprintf(stderr, "%s\n", qPrintable(cat.lastError())), 1;

    const char *kinds[] = {"first (all new)", "second (0 -> 1)", "third (no change)"};
    std::vector<double> ratios[3];
    for (int run = 1; run <= runs; ++run) {
        double seconds[2][3] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool on = (run + turn) % 2 == 0;
            if (!admin.run("TRUNCATE \"FILES\", \"CTGRY\"") || !admin.run("DELETE FROM tarnwick_file_counts")
                || !setTriggers(admin, on) || !admin.run("CHECKPOINT"))
                return std::fprintf(stderr, "%s\n", qPrintable(admin.lastError())), 1;
            for (int k = 0; k < 3; ++k) {
                seconds[on][k] = import(cat, files);
                if (seconds[on][k] < 0)
                    return 1;
            }
            std::printf("run %d, counts %s: %.2f s, %.2f s, %.2f s\n", run, on ? "kept" : "not kept",
                        seconds[on][0], seconds[on][1], seconds[on][2]);
            std::fflush(stdout);
        }
        for (int k = 0; k < 3; ++k)
            ratios[k].push_back(seconds[1][k] / seconds[0][k]);
    }
    std::printf("\nimport with the counts kept / without, same run; min / median / max over %d runs, %lld files\n",
                runs, static_cast<long long>(files));
    for (int k = 0; k < 3; ++k) {
        std::vector<double> r = ratios[k];
        std::sort(r.begin(), r.end());
        std::printf("  %-20s %.2f / %.2f / %.2f\n", kinds[k], r.front(), r[r.size() / 2], r.back());
    }
    return 0;
}
