#pragma once

#include "catalogue/files/TableFilesWriter.h"
#include "importer/ImportSession.h"
#include "importer/IndexImport.h"
#include "importer/IndexParser.h"

#include <utility>

namespace tarnwick {

class TableFilesCatalogue;

// A writer over the table files of a catalogue, made before the importer's
// class that derives from it and destroyed after it.
struct OwnTableFilesWriter {
    explicit OwnTableFilesWriter(TableFilesCatalogue &catalogue) : ownWriter(catalogue) {}
    TableFilesWriter ownWriter;
};

// An IndexParser over the table files of `catalogue`, through a writer of its own.
class TableFilesParser : private OwnTableFilesWriter, public IndexParser {
public:
    TableFilesParser(TableFilesCatalogue &catalogue, QString sourceName, QString routine, QString archiveHost)
        : OwnTableFilesWriter(catalogue),
          IndexParser(ownWriter, std::move(sourceName), std::move(routine), std::move(archiveHost))
    {
    }
};

// An ImportSession over the table files of `catalogue`, through a writer of
// its own.
class TableFilesSession : private OwnTableFilesWriter, public ImportSession {
public:
    TableFilesSession(TableFilesCatalogue &catalogue, IndexParser &parser,
                      qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs)
        : OwnTableFilesWriter(catalogue), ImportSession(ownWriter, parser, commitIntervalMs)
    {
    }
};

// An IndexImport over the table files of `catalogue`, through one writer of
// its own, as the import form makes it.
class TableFilesImport : private OwnTableFilesWriter, public IndexImport {
public:
    TableFilesImport(TableFilesCatalogue &catalogue, const QString &sourceName, const QString &routine,
                     const QString &archiveHost,
                     qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs)
        : OwnTableFilesWriter(catalogue),
          IndexImport(ownWriter, sourceName, routine, archiveHost, commitIntervalMs)
    {
    }
};

} // namespace tarnwick
