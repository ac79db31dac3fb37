#pragma once

#include <QString>

#include <memory>

namespace tarnwick {

class Catalogue;
class CatalogueWriter;

// The line and heading routines: turns the lines of an index file, one at a
// time, into CTGRY.DB and FILES.DB rows through a catalogue writer. Knows
// nothing of widgets; the import form, the tests and the benchmark drive it alike.
class IndexParser {
public:
    // `routine` is the source's "Import Routine #"; `archiveHost` the host
    // name that the heading routines look for as a separator.
    IndexParser(CatalogueWriter &writer, QString sourceName, QString routine, QString archiveHost);
    // Over the table files of `catalogue`.
    IndexParser(Catalogue &catalogue, QString sourceName, QString routine, QString archiveHost);
    ~IndexParser();

    // True for "1" to "6".
    static bool isKnownRoutine(const QString &routine);

    // A heading group (its heading lines' texts joined) holds at most this
    // many characters, so memory stays bounded whatever the file holds.
    static constexpr qsizetype maxHeadingChars = 1024 * 1024;

    // Hands one line to the source's line routine. False when a table
    // operation failed (the writer's lastError() says why) or the line was
    // refused (refusal() says why).
    bool handleLine(const QString &line);
    // Why the last line was refused; empty when it was not.
    QString refusal() const;

    // What the form shows: the category being read and the file read last.
    QString categoryShown() const;
    QString fileNameRead() const;

    // Parser state, for tests.
    QString headingString() const;
    bool headingFound() const;
    bool spaceFound() const;
    QString activePathName() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Leading, then trailing blanks removed.
QString aTrim(const QString &text);

// True when the whole text matches the pattern, each ".." of which stands for
// any run of characters (the empty run included).
bool wildcardMatch(const QString &text, const QString &pattern);

} // namespace tarnwick
