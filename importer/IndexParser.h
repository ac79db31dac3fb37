#pragma once

#include "LineRoutine.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace tarnwick {

class CatalogueWriter;
class HeadingRoutines;

// Turns the lines of an index file, one at a time, into CTGRY.DB and
// FILES.DB rows through a catalogue writer, by the line routine that the
// source's "Import Routine #" names. Knows nothing of widgets; the import
// form, the tests and the benchmark drive it alike.
class IndexParser {
public:
    // `routine` is the source's "Import Routine #"; `archiveHost` the host
    // name that the heading routines look for as a separator.
    IndexParser(CatalogueWriter &writer, QString sourceName, QString routine, QString archiveHost);
    ~IndexParser();

    // True for "1" to "6" and the names of today's formats in any case.
    static bool isKnownRoutine(const QString &routine);

    // A heading group (its heading lines' texts joined) holds at most this
    // many characters, so memory stays bounded whatever the file holds.
    static constexpr qsizetype maxHeadingChars = 1024 * 1024;

    // What the listing's routine needs besides its lines; set before the first.
    void setRoot(const QString &root) { context_.root = root; }
    void setListingTime(const QDateTime &time) { context_.listingTime = time; }
    void setListingFolder(const QString &folder) { context_.listingFolder = folder; }
    const ListingContext &context() const { return context_; }

    // Hands one line to the source's line routine. False when a table
    // operation failed (the writer's lastError() says why) or the line was
    // refused (refusal() says why).
    bool handleLine(const QString &line);
    // After the last line: rows the routine kept back are written.
    bool endInput();
    // Rows are kept back for endInput().
    bool keepsRows() const { return routine_ && !ended_ && routine_->keepsRows(); }
    // Why the last line was refused; empty when it was not.
    QString refusal() const;

    // The format's name for messages; empty for "1" to "6".
    QString formatName() const;
    qint64 shapedLines() const;
    qint64 oddLines() const;

    // What the form shows: the category being read and the file read last.
    QString categoryShown() const;
    QString fileNameRead() const;

    // The heading routines' state, for tests; empty for other routines.
    QString headingString() const;
    bool headingFound() const;
    bool spaceFound() const;
    QString activePathName() const;

private:
    void start(CatalogueWriter &writer, QString sourceName, const QString &routine, QString archiveHost);

    ListingContext context_;
    std::unique_ptr<LineRoutine> routine_;
    HeadingRoutines *headings_ = nullptr;
    bool ended_ = false;
};

// Leading, then trailing blanks removed.
QString aTrim(const QString &text);

// True when the whole text matches the pattern, each ".." of which stands for
// any run of characters (the empty run included).
bool wildcardMatch(const QString &text, const QString &pattern);

} // namespace tarnwick
