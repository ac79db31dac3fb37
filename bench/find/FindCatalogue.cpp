#include "FindCatalogue.h"

#include "FindCorpus.h"

#include "catalogue/files/Catalogue.h"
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

bool importListing(const Aliases &aliases, int source, const QString &listing, QString *error)
{
    Catalogue cat(aliases);
    if (!cat.open(Table::Category) || !cat.open(Table::Files)) {
        *error = cat.lastError();
        return false;
    }
    IndexFileReader reader;
    if (!reader.open(listing)) {
        *error = reader.errorText();
        return false;
    }
    IndexParser parser(cat, FindCorpus::sourceName(source), QStringLiteral("1"), defaultArchiveHost());
    ImportSession session(cat, parser);
    QString line;
    while (!reader.atEnd()) {
        for (int i = 0; i < linesPerStep && !reader.atEnd(); ++i) {
            if (!reader.readLine(line) || !session.handleLine(line)) {
                *error = reader.errorText() + session.errorText();
                return false;
            }
        }
        if (!session.endStep()) {
            *error = session.errorText();
            return false;
        }
    }
    if (!session.finish()) {
        *error = session.errorText();
        return false;
    }
    return true;
}

// One pass for every source, as the indexer makes after imports.
bool catchUp(const Aliases &aliases, int sources, QString *error)
{
    Database db;
    bool remade = false;
    if (!FindIndexSync::open(db, aliases, &remade, error))
        return false;
    FindIndexSync sync(db);
    for (int s = 0; s < sources; ++s)
        if (!sync.catchUp(FindCorpus::sourceName(s))) {
            *error = sync.lastError();
            return false;
        }
    return true;
}

} // namespace

bool buildFindCatalogue(const Aliases &aliases, const QString &folder, int sources, qint64 filesPerSource,
                        QString *error)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    {
        Catalogue cat(aliases);
        for (Table t : {Table::Source, Table::Category, Table::Files})
            cat.create(t);
        cat.open(Table::Source);
        for (int s = 0; s < sources; ++s) {
            SourceRecord r;
            r.sourceName = FindCorpus::sourceName(s);
            // The menu shows a source by its description.
            r.sourceDescription = QStringLiteral("Bench source %1").arg(s + 1);
            r.importRoutine = QStringLiteral("1");
            SourceTable(cat).append(r);
        }
    }
    const FindCorpus::Steps steps{
        [&](int source, const QString &listing, QString *e) { return importListing(aliases, source, listing, e); },
        [&](QString *e) { return catchUp(aliases, sources, e); }};
    return FindCorpus::runRounds(folder, sources, filesPerSource, steps, error);
}

} // namespace tarnwick::bench
