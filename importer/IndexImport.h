#pragma once

#include "ImportSession.h"
#include "IndexFileReader.h"
#include "IndexParser.h"

#include <QString>

class QIODevice;

namespace tarnwick {

class CatalogueWriter;

// One import of an index file: its lines read by IndexFileReader, handed to
// the source's line routine through an ImportSession, in work steps. The
// import form, the benchmarks and the tests all import through it, so every
// one of them reads, handles and commits the same way.
class IndexImport {
public:
    // Why a step ended before the lines asked for were all handled.
    enum class Stop {
        None,           // every line asked for was handled; more follow
        End,            // the file's last line was handled
        ReadFailed,     // the next line could not be read
        UnknownRoutine, // a line was read, but the routine is not "1" to "6"
        LineRefused,    // the parser refused the last line read
        TableFailed,    // the last line's table work failed; the step committed nothing
        NotTheFormat,   // the last line was handled, and none had the format's shape
    };
    struct StepResult {
        Stop stop = Stop::None;
        // For ReadFailed, LineRefused and TableFailed: the reader's, the
        // parser's or the table's text; for NotTheFormat the format's name.
        QString problem;
        // False when the commit due at the end of the step failed, for storeError.
        bool stored = true;
        QString storeError;

        bool ok() const { return stored && (stop == Stop::None || stop == Stop::End); }
        // The first failure's text: the stop's, else the commit's.
        QString lastError() const
        {
            return stop == Stop::None || stop == Stop::End ? storeError : problem;
        }
    };

    IndexImport(CatalogueWriter &writer, const QString &sourceName, const QString &routine,
                const QString &archiveHost,
                qint64 commitIntervalMs = ImportSession::defaultCommitIntervalMs);
    ~IndexImport(); // commits what was handled

    // As IndexFileReader's: false, with openError(), when the file cannot be read.
    // The file's modification time is the listing's time, its folder the
    // listing's folder (see ListingContext).
    bool open(const QString &path);
    // `name`'s, when a file of that name is there.
    bool open(QIODevice *device, const QString &name);
    // The source's "InterNet Address"; its path part is the listing's root.
    void setSourceAddress(const QString &address);
    // Instead of the file's modification time.
    void setListingTime(const QDateTime &time) { parser_.setListingTime(time); }
    QString openError() const { return reader_.lastError(); }

    // Reads and handles up to `lines` lines, stopping at the end of the file
    // or at the first problem; then commits when one is due, except after a
    // table failure.
    StepResult step(int lines);
    // Steps of `linesPerStep` lines until the end of the file or the first
    // step that does not go through; that step's result.
    StepResult run(int linesPerStep);
    // Commits what the steps handled; false, with lastError(), when it cannot.
    bool finish();

    // Lines read so far, the one whose handling failed included.
    qint64 linesRead() const { return linesRead_; }
    // Fraction of the file, 0 to 1, whose lines were read and taken (handled
    // or refused); a line whose table work failed is not taken. An empty file
    // is wholly taken once its one empty line is.
    double progress() const { return progress_; }
    qint64 size() const { return reader_.size(); }
    bool atEnd() const { return reader_.atEnd(); }

    // The session's last failure: a table operation, a commit, a refused line.
    QString lastError() const { return session_.lastError(); }
    bool diskFull() const { return session_.diskFull(); }
    // After finish(): what another program removed of the rows this import
    // stored, for a box; "" when nothing is known to be missing.
    QString rowsRemovedBehind() { return session_.rowsRemovedBehind(); }
    int commits() const { return session_.commits(); }
    // The next step ends with a commit.
    bool commitDue() const { return session_.commitDue(); }
    const IndexParser &parser() const { return parser_; }

private:
    void taken();
    void listingAt(const QString &path);

    IndexFileReader reader_;
    IndexParser parser_;
    ImportSession session_;
    const bool knownRoutine_;
    QString line_;
    qint64 linesRead_ = 0;
    double progress_ = 0;
};

} // namespace tarnwick
