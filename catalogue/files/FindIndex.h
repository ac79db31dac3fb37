#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/files/Sqlite.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace tarnwick {

// The index of Find in Catalogue. It is a file of its own beside the tables
// in :cica: (FILES.DB keeps its format; a catalogue that cannot be written
// can still be searched as far as it was indexed), attached to a connection
// as schema "find".
//
// Each source has a part: a full-text table of the words of its file names
// and descriptions (w<n>), a trigram table of its file names (t<n>), the
// ids of its new files (n<n>, see FindNewIds), and the table d<n> that
// leads from a row id back to the file's key in FILES.DB (see FindKeys). The full-text
// tables keep no text: FILES.DB is the content, and FILES.DB has no integer
// row id, so d<n> is what joins the two. A source cleaned from the tables
// has its part dropped whole, which needs none of the removed texts.
//
// A row id is the file's day number shifted left by the part's `shift` bits,
// plus a running number within the day: in descending order of ids the
// newest files come first, and a date range is a range of ids.
class FindIndex {
public:
    static constexpr int schemaVersion = 3;
    static constexpr const char *wordsTokenizer = "unicode61 remove_diacritics 2";
    static constexpr const char *namesTokenizer = "trigram";

    struct Part {
        qint64 id = 0;
        QString sourceName;
        int shift = 0;
    };

    static QString fileName();
    static QString path(const Aliases &aliases);

    // Attaches the index file as "find": read-only, or for writing (a missing
    // file is then created whole, under another name and moved in). When
    // that fails its error names the file and the problem, and the
    // connection's errorCode() tells whether the file is damaged.
    struct Attached {
        bool ok = false;
        QString error;
        explicit operator bool() const { return ok; }
    };
    static Attached attach(Database &db, const QString &file, bool write);
    static void detach(Database &db);
    // The attached file holds this version's schema.
    static bool isCurrent(Database &db);
    // Removes the index file and its side files, for a rebuild.
    static bool remove(const QString &file);

    static std::optional<std::vector<Part>> parts(Database &db);
    static std::optional<Part> part(Database &db, const QString &sourceName);
    // The schema-qualified name of a part's table: kind 'w', 't', 'n' or 'd'.
    static QByteArray table(char kind, qint64 part);

    // Creates the part's record and tables, with ids of `shift` bits a day.
    static std::optional<Part> createPart(Database &db, const QString &sourceName, int shift);
    static bool dropPart(Database &db, const Part &part);

    // Day numbers: 1 for 1000-01-01 on; 0 for the blank date and for any
    // text that is no yyyy-MM-dd date of those years.
    static qint64 day(QByteArrayView dateKey);
    static qint64 day(const QDate &date);
    static QString dateKey(qint64 day);
    // The Julian day of day 0, for SQL that turns day numbers into dates.
    static qint64 julianDayOffset();
    static constexpr int maxShift = 40;
    static qint64 firstId(qint64 day, int shift) { return day << shift; }
    static qint64 lastId(qint64 day, int shift) { return ((day + 1) << shift) - 1; }
};

// A column's bytes as stored, without conversion.
QByteArray columnBytes(const Statement &statement, int column);

} // namespace tarnwick
