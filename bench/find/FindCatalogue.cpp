/*
 * Builds a catalogue by putting generated listings through the import classes and the index sync.
 * The tables and source rows are made first; then FindCorpus::runRounds writes each listing, calls
 * importListing for it, and calls catchUp once a round. Each step opens the catalogue or the index
 * anew from the same aliases, and FindCorpus::sourceName gives the name by which all of them know
 * a source.
 */
#include "FindCatalogue.h"

#include "FindCorpus.h"

#include "catalogue/files/TableFilesWriter.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FindIndexSync.h"
#include "catalogue/files/SourceTable.h"
#include "importer/ImportSession.h"
#include "importer/IndexFileReader.h"
#include "importer/IndexParser.h"
#include "shared/Configuration.h"

#include <QDir>

namespace tarnwick::bench {

namespace {
constexpr int linesPerStep = 1000;

Done importListing(const Aliases &aliases, int source, const QString &listing)
{
    TableFilesCatalogue cat(aliases);
    if (!cat.open(Table::Category) || !cat.open(Table::Files))
        return failure(cat.lastError());
    IndexFileReader reader;
    if (!reader.open(listing))
        return failure(reader.lastError());
    TableFilesWriter writer(cat);
    IndexParser parser(writer, FindCorpus::sourceName(source), QStringLiteral("1"), defaultArchiveHost());
    ImportSession session(writer, parser);
    QString line;
    // Lines go to the session in steps, each closed by endStep(): 2500 lines make steps of 1000,
    // 1000 and 500. The inner atEnd() test is what lets the last one be short.
    while (!reader.atEnd()) {
        for (int i = 0; i < linesPerStep && !reader.atEnd(); ++i) {
            // Either the reader or the session may have stopped the loop, so both error texts are
            // joined.
            if (!reader.readLine(line) || !session.handleLine(line))
                return failure(reader.lastError() + session.lastError());
        }
        if (!session.endStep())
            return failure(session.lastError());
    }
    if (!session.finish())
        return failure(session.lastError());
    return done();
}

// One pass for every source, as the indexer makes after imports.
Done catchUp(const Aliases &aliases, int sources)
{
    Database db;
    bool remade = false;
    FindIndexSync sync(db);
    if (!sync.open(aliases, &remade))
        return failure(sync.lastError());
    // Goes through every source, changed or not, and stops at the first that fails.
    for (int s = 0; s < sources; ++s)
        if (!sync.catchUp(FindCorpus::sourceName(s)))
            return failure(sync.lastError());
    return done();
}

} // namespace

Done buildFindCatalogue(const Aliases &aliases, const QString &folder, int sources, qint64 filesPerSource)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    {
        // The inner scope destroys this catalogue object before the import steps open their own on
        // the same tables.
        TableFilesCatalogue cat(aliases);
        for (Table t : {Table::Source, Table::Category, Table::Files})
            cat.create(t);
        cat.open(Table::Source);
        for (int s = 0; s < sources; ++s) {
            SourceRecord r;
            r.sourceName = FindCorpus::sourceName(s);
            // The menu shows a source by its description.
            r.sourceDescription = QStringLiteral("Bench source %1").arg(s + 1);
            // The same routine that importListing gives to IndexParser.
            r.importRoutine = QStringLiteral("1");
            SourceTable(cat).append(r);
        }
    }
    // The lambdas hold the arguments by reference, which is enough because runRounds calls them
    // only before it returns.
    const FindCorpus::Steps steps{
        [&](int source, const QString &listing) { return importListing(aliases, source, listing); },
        [&] { return catchUp(aliases, sources); }};
    return FindCorpus::runRounds(folder, sources, filesPerSource, steps);
}

} // namespace tarnwick::bench
