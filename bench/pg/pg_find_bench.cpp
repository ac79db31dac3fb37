// Find in Catalogue on a catalogue on a PostgreSQL server: imports generated
// listings of N files in S sources through the import loop the form uses,
// lets the index table catch up after each round of imports as the indexer
// does, and times the searches the window makes. On a throwaway local
// cluster; run by hand (bench/README.md), never by ctest.

#include "bench/find/FindCorpus.h"
#include "bench/find/FindTimings.h"

#include "shared/Configuration.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFindIndex.h"
#include "catalogue/server/PgWriter.h"
#include "importer/IndexImport.h"
#include "bench/common/ServerSettings.h"
#include "tests/support/pg/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarnwick;
using tarnwick::bench::Done;
using tarnwick::bench::done;
using tarnwick::bench::failure;
using tarnwick::bench::FindCorpus;
using tarnwick::bench::printSearchTimings;
using tarnwick::pg::testing::PgTestServer;

namespace {
constexpr int linesPerStep = 1000;

// Imports one listing with a writer and import object of its own. An error can come from opening,
// from a step or from finishing, and each is read from its own place.
Done importListing(PgCatalogue &cat, int source, const QString &listing)
{
    PgWriter writer(cat);
    IndexImport import(writer, FindCorpus::sourceName(source), QStringLiteral("1"), defaultArchiveHost());
    if (!import.open(listing))
        return failure(import.openError());
    for (;;) {
        // A step that is ok but did not stop at End leaves more of the listing to read, so the
        // loop goes on until End.
        const IndexImport::StepResult result = import.step(linesPerStep);
        if (!result.ok())
            return failure(result.lastError());
        if (result.stop == IndexImport::Stop::End)
            break;
    }
    // The import counts as done only once finish has succeeded; reaching the end of the listing is
    // not enough.
    if (!import.finish())
        return failure(import.lastError());
    return done();
}

// One pass for every source, as the indexer makes after imports.
Done catchUp(const Aliases &aliases, int sources)
{
    PgFindCatchUp pass(aliases);
    bool remade = false;
    // The lock is tried before opening, and the short circuit skips the open if it is not had. The
    // open reports through remade, which this pass has no use for.
    if (!pass.tryLock() || !pass.open(false, &remade))
        return failure(pass.lastError());
    for (int s = 0; s < sources; ++s)
        if (!pass.catchUp(FindCorpus::sourceName(s), {}))
            return failure(pass.lastError());
    return done();
}

// pg_total_relation_size counts the table with its indexes and TOAST data. to_regclass parses its
// text as an SQL identifier, so a mixed or upper case name must bring its own double quotes, or it
// is folded to lower case. Returns -1 if the query fails.
qint64 totalBytes(pg::Connection &db, const char *table)
{
    const pg::Result r = db.exec("SELECT pg_total_relation_size(to_regclass($1))", {table});
    return r.ok() ? r.integer(0, 0) : -1;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "pg_find_bench: %s\n", qPrintable(text));
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qint64 files = 1'000'000;
    int sources = 20;
    QString workdir = QDir::tempPath();
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value, hence the step of two. A first word of a pair
    // that is none of the three names gives the usage line.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--sources"))
            sources = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--workdir"))
            workdir = args[i + 1];
        else
            return fail(QStringLiteral("usage: pg_find_bench [--files N] [--sources S] [--workdir DIR]"));
    }
    QTemporaryDir dir(workdir + QStringLiteral("/pg-find-bench-XXXXXX"));
    if (!dir.isValid())
        return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
    PgTestServer server(true, tarnwick::bench::catalogueServerSettings());
    if (!server.isRunning())
        return fail(server.lastError());
    Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    QDir().mkpath(aliases.cica());
    // The address goes into the aliases because catchUp and printSearchTimings get nothing else to
    // find the server by.
    aliases.setCatalogueServer(server.connectionString());
    PgCatalogue cat(aliases, aliases.catalogueServer());
    if (!cat.open(Table::Source) || !cat.open(Table::Category) || !cat.open(Table::Files))
        return fail(cat.lastError());
    pg::Connection &db = cat.connection();
    // The sources are entered before any listing is imported, under the names importListing uses
    // and with the same routine number, '1'.
    for (int s = 0; s < sources; ++s)
        if (!db.run("INSERT INTO \"SOURCE\" (\"Source Name\", \"Import Routine #\") VALUES ($1, '1')",
                    {FindCorpus::sourceName(s)}))
            return fail(db.lastError());
    // Integer division drops the remainder, so the line printed next gives the product: a million
    // files in 30 sources make 33333 each and 999990 in all.
    const qint64 perSource = files / sources;
    std::printf("PostgreSQL %s, fsync on: %lld files in %d sources (%lld each)\n",
                qPrintable(pg::versionText(db.serverVersion())), perSource * sources, sources, perSource);
    // runRounds is handed the imports and the index pass as callbacks. Both capture by reference,
    // so cat, aliases and sources must live until it returns, and all imports go through the one
    // catalogue connection.
    const FindCorpus::Steps steps{
        [&](int source, const QString &listing) { return importListing(cat, source, listing); },
        [&] { return catchUp(aliases, sources); }};
    if (const Done ran = FindCorpus::runRounds(dir.path(), sources, perSource, steps); !ran)
        return fail(ran.error);
    // Statistics as autovacuum would have them a moment after the imports.
    if (!db.run("VACUUM ANALYZE"))
        return fail(db.lastError());
    // Both sizes include the indexes, and the megabytes are decimal, 1e6 bytes. An index table of
    // 150 MB beside a FILES of 300 MB prints the ratio 0.500.
    const qint64 tableBytes = totalBytes(db, "\"FILES\"");
    const qint64 indexBytes = totalBytes(db, pg::findTable);
    std::printf("FILES %.1f MB, index table %.1f MB, ratio %.3f\n", tableBytes / 1e6, indexBytes / 1e6,
                double(indexBytes) / double(tableBytes));

    // The searches come last, after the imports, the index passes and the VACUUM ANALYZE, so they
    // run against a settled catalogue.
    if (!printSearchTimings(aliases))
        return 1;
    return 0;
}
