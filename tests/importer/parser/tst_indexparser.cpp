/*
 * Feeds listing lines, from lists and from sample files, through the index import and checks which
 * category and file records end up in the catalogue. Most tests build a Fixture with an empty
 * catalogue, run one or more imports on it and read the records back as text rows joined by "|",
 * which are compared with the expected rows. A few drive the parser, the import session or the
 * store directly, to see state between lines, when commits happen and how a file is marked. Rows
 * come back only for the paths asked for, so the count of all files is compared as well.
 */
#include "catalogue/Aliases.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "shared/Configuration.h"
#include "catalogue/files/FileTable.h"
#include "importer/IndexImport.h"
#include "tests/support/backends/Backends.h"
#include "../LinesImport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::testing::Backend;
using tarnwick::testing::LinesImport;

namespace {

// The imports store under this one source name, and the Fixture's queries ask for it again.
const QString source = QStringLiteral("CICA/Windows");

// An empty catalogue on the backend the tests run on: on the table files a
// :cica: folder with empty CTGRY.DB and FILES.DB, attached into one catalogue.
struct Fixture {
    // The order of the members matters. The aliases are built from the directory's path, so it
    // comes first; on destruction the writer goes before the catalogue, and the directory with its
    // files goes last.
    QTemporaryDir dir;
    Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};
    std::unique_ptr<CatalogueStore> cat;
    std::unique_ptr<CatalogueWriter> writer;

    // With false the category table stays unopened, which failedLineKeepsEarlierRows() uses to
    // make a category record fail.
    explicit Fixture(bool withCategories = true)
    {
        auto [store, error] = tarnwick::testing::freshCatalogue(aliases, false);
        // A QVERIFY would return only from the constructor and let the test go on with half a
        // fixture; qFatal ends the program with the reason.
        if (!store)
            qFatal("%s", qPrintable(error));
        cat = std::move(store);
        if (withCategories && !cat->open(Table::Category))
            qFatal("%s", qPrintable(cat->lastError()));
        if (!cat->open(Table::Files))
            qFatal("%s", qPrintable(cat->lastError()));
        writer = cat->newWriter();
    }

    // One import run of the lines, as the form makes it.
    bool import(const QStringList &lines, const QString &routine,
                const QString &host = defaultArchiveHost())
    {
        LinesImport run(*writer, source, routine, lines, ImportSession::defaultCommitIntervalMs, host);
        const bool read = run.import.run(100).ok();
        // finish() stands first so that it runs even when reading stopped early. With the operands
        // the other way round, && would skip it after a failed read.
        return run.import.finish() && read;
    }

    // Like import(), but the lines come from a file. When that cannot be opened, the result is
    // false and nothing is run or finished.
    bool importFile(const QString &path, const QString &routine)
    {
        IndexImport import(*writer, source, routine, defaultArchiveHost());
        if (!import.open(path))
            return false;
        const bool read = import.run(100).ok();
        return import.finish() && read;
    }

    // "Category Name|Path Name|Date Time Modified", in key order.
    QStringList categories()
    {
        QStringList rows;
        // A query that yields no value adds no rows, so it shows up as a difference wherever
        // categories are expected.
        const auto records = cat->categoriesOf(source);
        if (records)
            for (const CategoryRecord &r : *records)
                rows << r.categoryName + u'|' + r.pathName + u'|' + r.dateTimeModified;
        return rows;
    }

    // "Path Name|Date|File Name|Seen In Last Upload|Description" of the given
    // paths, in key order; `complete` tells whether they are all of FILES.DB.
    QStringList files(QStringList paths, bool *complete)
    {
        // Sorting the paths keeps the rows in key order across paths. A path given twice would
        // list its files twice and spoil the comparison with the count.
        paths.sort();
        paths.removeDuplicates();
        // At the end the number of rows is held against the count of all files. A count that fails
        // becomes -1, which no number of rows equals, so `complete` is then false.
        QStringList rows;
        for (const QString &path : paths) {
            const auto records = cat->filesOf(source, path);
            if (records)
                for (const FileRecord &r : *records)
                    rows << r.pathName + u'|' + dateKey(r.date) + u'|' + r.fileName + u'|'
                            + (r.seenInLastUpload ? QString::number(*r.seenInLastUpload) : QString())
                            + u'|' + r.description;
        }
        *complete = cat->fileCount().value_or(-1) == rows.size();
        return rows;
    }
};

// Collects the paths to query from expected rows: the first field of a file row, the second of a
// category row. "A |/p/a|n ~/p/a" gives "/p/a". Repeated paths are left in, since files() removes
// them.
QStringList pathsOf(const QStringList &fileRows, const QStringList &categoryRows)
{
    // The empty path is where files read before the first heading are stored, so it is asked for
    // even if no expected row names it.
    QStringList paths{QString()};
    for (const QString &row : fileRows)
        paths << row.section(u'|', 0, 0);
    for (const QString &row : categoryRows)
        paths << row.section(u'|', 1, 1);
    return paths;
}

} // namespace

// Each test that stores records makes its own Fixture, and so does each data row, so no record
// passes from one to the next. Repeated imports share a Fixture only within one test.
class TestIndexParser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void textOperations_data();
    void textOperations();
    void routines_data();
    void routines();
    void routine2State();
    void otherRoutines();
    void reimportMarksSeen();
    void changedDateAddsRecord();
    void repeatedCategoryKeepsOneRecord();
    void longTextsStoredWhole_data();
    void longTextsStoredWhole();
    void headingGroupBound_data();
    void headingGroupBound();
    void edgeCaseListings_data();
    void edgeCaseListings();
    void deliveredSamplesReadAsARealListing_data();
    void deliveredSamplesReadAsARealListing();
    void deliveredLaterListingAddsItsNewFiles();
    void lookupOutcomesInAnyOrder();
    void sessionCommitsAtStepEnds();
    void failedLineKeepsEarlierRows();
};

// In a pattern ".." stands for any run of characters, also an empty one, and everything else must
// appear as written. `trimmed` depends on the text alone and has nothing to do with the pattern.
void TestIndexParser::textOperations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("heading") << "** Index of X" << "**.." << true << "** Index of X";
    QTest::newRow("heading alone") << "**" << "**.." << true << "**";
    // The pattern does not begin with "..", so it must match from the first character and the
    // leading blank is enough to fail it.
    QTest::newRow("not at start") << " **x" << "**.." << false << "**x";
    QTest::newRow("archive anywhere") << "** Archive Last Updated: 1" << "..Archive Last Updated:.."
                                      << true << "** Archive Last Updated: 1";
    QTest::newRow("archive at end") << "Archive Last Updated:" << "..Archive Last Updated:.." << true
                                    << "Archive Last Updated:";
    QTest::newRow("in tilde") << "A in ~/x" << ".. in ..~.." << true << "A in ~/x";
    // The pieces must come in the order of the pattern: this text has both "~" and " in ", but the
    // tilde comes first.
    QTest::newRow("tilde before in") << "~A in x" << ".. in ..~.." << false << "~A in x";
    QTest::newRow("empty runs") << " in ~" << ".. in ..~.." << true << "in ~";
    // The "b" that ended the first piece cannot be used again for the last one; "abb" would be the
    // shortest match.
    QTest::newRow("pieces overlap") << "ab" << "ab..b" << false << "ab";
    QTest::newRow("no wildcard") << "abc" << "abc" << true << "abc";
    QTest::newRow("case") << "a IN ~" << ".. in ..~.." << false << "a IN ~";
    // Tabs and blanks go from both ends, while the blank between the letters stays.
    QTest::newRow("tabs and blanks") << "\t a b \t" << "..a b.." << true << "a b";
    QTest::newRow("empty") << "" << "..~.." << false << "";
}

void TestIndexParser::textOperations()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QFETCH(QString, trimmed);
    QCOMPARE(wildcardMatch(text, pattern), matches);
    QCOMPARE(aTrim(text), trimmed);
}

// Each row is one import into an empty catalogue. Expected categories read "name|path|modification
// text" and files "path|date|name|seen|description", both in key order and not in the order of the
// lines.
void TestIndexParser::routines_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("files");

    const QString host = defaultArchiveHost();
    // The category is the text between "Index of" and the separator "in", and the blank before the
    // separator stays on it. The path begins after the tilde.
    const QStringList example{"** Index of Desktop Utilities in ~/ftp/pub/win3/desktop",
                              "** Last Updated: 12/18/95 10:00",
                              "DESKTOP1.ZIP 951218 A desktop utility"};
    const QStringList exampleCategory{"Desktop Utilities |/ftp/pub/win3/desktop|12/18/95 10:00"};
    const QStringList exampleFile{"/ftp/pub/win3/desktop|1995-12-18|DESKTOP1.ZIP|0|A desktop utility"};
    QTest::newRow("example") << "1" << host << example << exampleCategory << exampleFile;
    QTest::newRow("example, routine 2") << "2" << host << example << exampleCategory << exampleFile;

    QTest::newRow("blank lines skipped")
        << "1" << host
        << QStringList{"", "   ", "\t", "** Index of A in ~/p/a", " \t ", "",
                       "** Last Updated: 01/02/95 03:04", "", "f.zip 950102 d"}
        << QStringList{"A |/p/a|01/02/95 03:04"} << QStringList{"/p/a|1995-01-02|f.zip|0|d"};
    // A heading without "Last Updated:" still gets a modification text: the heading after its "**"
    // from the 14th character on. " Index of A in ~/p/a" gives "n ~/p/a". The odd texts in rows
    // further down come about in the same way.
    QTest::newRow("files before the first heading")
        << "1" << host << QStringList{"a.zip 951218 first", "** Index of A in ~/p/a", "b.zip 951218 x"}
        << QStringList{"A |/p/a|n ~/p/a"}
        << QStringList{"|1995-12-18|a.zip|0|first", "/p/a|1995-12-18|b.zip|0|x"};
    // Nothing can be found in an empty heading, so category and path take their fixed substitutes
    // and the modification text is empty.
    QTest::newRow("heading of only **")
        << "1" << host << QStringList{"**", "a.zip 951218 x"}
        << QStringList{"Unknown Category|/ftp/pub/win3/?|"}
        << QStringList{"/ftp/pub/win3/?|1995-12-18|a.zip|0|x"};
    // The archive line is skipped before it can count as a heading: a.zip still falls under the
    // empty path, and the second archive line does not break up the group it stands in.
    QTest::newRow("archive lines skipped, even with **")
        << "1" << host
        << QStringList{"** Archive Last Updated: 12/18/95", "a.zip 951218 x", "** Index of A in ~/p/a",
                       "Archive Last Updated: 12/18/95", "** Last Updated: 01/02/95 03:04",
                       "b.zip 951218 y"}
        << QStringList{"A |/p/a|01/02/95 03:04"}
        << QStringList{"|1995-12-18|a.zip|0|x", "/p/a|1995-12-18|b.zip|0|y"};
    // The category record is written when the first file line after the heading arrives, so a
    // heading at the end of a listing leaves nothing behind.
    QTest::newRow("group without a file line makes no record")
        << "1" << host << QStringList{"** Index of A in ~/p/a", "** Last Updated: 01/02/95 03:04"}
        << QStringList{} << QStringList{};

    // File lines: name, rest, date and description.
    QTest::newRow("leading blank: empty name, whole line is the rest")
        << "1" << host << QStringList{" abc.zip 951218 desc"} << QStringList{}
        << QStringList{"|||0|p 951218 desc"};
    QTest::newRow("tab separates")
        << "1" << host << QStringList{"wallpapr.zip\t950301 Tiled", "midi.zip\t951101\tMIDI player"}
        << QStringList{}
        << QStringList{"|1995-03-01|wallpapr.zip|0|Tiled", "|1995-11-01|midi.zip|0|MIDI player"};
    // Without a separator the name is the first 12 characters and the rest starts at the 13th. For
    // the second line the rest is "MNOP 951102 x": "MNOP 9" is no date, and "51102 x" is left as
    // the description.
    QTest::newRow("no separator in the first 13 characters")
        << "1" << host << QStringList{"LONGNAMEFILE951102 Name", "ABCDEFGHIJKLMNOP 951102 x"}
        << QStringList{}
        << QStringList{"||ABCDEFGHIJKL|0|51102 x", "|1995-11-02|LONGNAMEFILE|0|Name"};
    // Four digits are too few for a date and are not kept as a description either. A line of only
    // "12/18/95" serves both as the name and as the date, while "name.zip" alone gives a blank
    // date.
    QTest::newRow("short rests")
        << "1" << host
        << QStringList{"tiny.zip     9512", "six.zip 951218", "12/18/95", "name.zip"}
        << QStringList{}
        << QStringList{"||name.zip|0|", "||tiny.zip|0|", "|1995-12-18|12/18/95|0|",
                       "|1995-12-18|six.zip|0|"};
    QTest::newRow("date without description")
        << "1" << host << QStringList{"cards.zip    951015", "cards2.zip   951015   "}
        << QStringList{}
        << QStringList{"|1995-10-15|cards.zip|0|", "|1995-10-15|cards2.zip|0|"};
    // A date that does not exist, such as month 13 or 30 February, is stored blank, and the file
    // keeps its description. Two-digit years turn between 49 and 50: 49 is 2049 and 50 is 1950.
    // Blank dates sort first.
    QTest::newRow("invalid dates are blank, centuries")
        << "1" << host
        << QStringList{"zero.zip 000000 a", "month.zip 991332 b", "letter.zip 9A0101 c",
                       "feb.zip 950230 d", "new.zip 490101 e", "old.zip 500101 f",
                       "minus.zip -10101 g"}
        << QStringList{}
        << QStringList{"||feb.zip|0|d", "||letter.zip|0|c", "||minus.zip|0|g", "||month.zip|0|b",
                       "||zero.zip|0|a", "|1950-01-01|old.zip|0|f", "|2049-01-01|new.zip|0|e"};
    const QString odd = QString::fromUtf8("caf\xc3\xa9.zip");
    // The NUL in this description is what sends the row down the server's branch in routines().
    const QString control = QString("d") + QChar(1) + "e" + QChar(0) + "f";
    QTest::newRow("control bytes and non-ASCII kept")
        << "1" << host << QStringList{odd + " 951218 " + control} << QStringList{}
        << QStringList{"|1995-12-18|" + odd + "|0|" + control};

    // Headings.
    QTest::newRow("heading without Index of loses eight characters")
        << "1" << host << QStringList{"** Desktop Utilities in ~/ftp/pub/win3/desktop", "a.zip 951218 x"}
        << QStringList{" Utilities |/ftp/pub/win3/desktop|ities in ~/ftp/pub/win3/deskto"}
        << QStringList{"/ftp/pub/win3/desktop|1995-12-18|a.zip|0|x"};
    QTest::newRow("no separator, no path, no Last Updated")
        << "1" << host << QStringList{"** Index of Stuff", "a.zip 951218 x"}
        << QStringList{"Unknown Category|/ftp/pub/win3/?|ff"}
        << QStringList{"/ftp/pub/win3/?|1995-12-18|a.zip|0|x"};
    // Category and path are found independently: the separator "in" still gives the name, and only
    // the path falls back to its substitute.
    QTest::newRow("in without a path")
        << "1" << host << QStringList{"** Index of Games in the attic", "a.zip 951218 x"}
        << QStringList{"Games |/ftp/pub/win3/?|es in the attic"}
        << QStringList{"/ftp/pub/win3/?|1995-12-18|a.zip|0|x"};
    QTest::newRow("in with a slash path")
        << "1" << host << QStringList{"** Index of Games in /pub/games", "a.zip 951218 x"}
        << QStringList{"Games |/pub/games|es in /pub/games"}
        << QStringList{"/pub/games|1995-12-18|a.zip|0|x"};
    // The "in" within "Printing" is no separator; the name runs on to the "at".
    QTest::newRow("at")
        << "1" << host << QStringList{"** Index of Printing at /pub/win3/print", "a.zip 951218 x"}
        << QStringList{"Printing |/pub/win3/print|nting at /pub/win3/print"}
        << QStringList{"/pub/win3/print|1995-12-18|a.zip|0|x"};
    // The archive's host name works as a separator too: the category ends before it, and the path
    // starts at the slash after the colon.
    QTest::newRow("archive host")
        << "1" << "archive.example.org"
        << QStringList{"** Index of Tools archive.example.org:/pub/tools", "a.zip 951218 x"}
        << QStringList{"Tools |/pub/tools|ls archive.example.org:/pub/to"}
        << QStringList{"/pub/tools|1995-12-18|a.zip|0|x"};
    // If the dots of "a..z" were taken as a wildcard, "aXYz" would match as the separator and the
    // category would be "Tools ". The path is found all the same, by its slash.
    QTest::newRow("dots of the host are no wildcard")
        << "1" << "a..z"
        << QStringList{"** Index of Tools aXYz /pub/tools", "a.zip 951218 x"}
        << QStringList{"Unknown Category|/pub/tools|ls aXYz /pub/tools"}
        << QStringList{"/pub/tools|1995-12-18|a.zip|0|x"};
    // The path here begins right after the tilde with a blank. It is kept, and the blank further
    // on does not cut the path short.
    QTest::newRow("path starting with a blank stays whole")
        << "1" << host << QStringList{"** Index of X in ~ /a b", "a.zip 951218 x"}
        << QStringList{"X | /a b|n ~ /a b"} << QStringList{" /a b|1995-12-18|a.zip|0|x"};
    QTest::newRow("Files in, routine 1")
        << "1" << host
        << QStringList{"** Index of Font files Files in ~/pub/win3/fonts", "a.zip 951210 x"}
        << QStringList{"Font files Files |/pub/win3/fonts|t files Files in ~/pub/win3/fo"}
        << QStringList{"/pub/win3/fonts|1995-12-10|a.zip|0|x"};
    // Routine 2 also knows "Files in" as a separator, so the word "Files" is dropped. Routine 1
    // cuts at "in" and keeps it in the name.
    QTest::newRow("Files in, routine 2")
        << "2" << host
        << QStringList{"** Index of Font files Files in ~/pub/win3/fonts", "a.zip 951210 x"}
        << QStringList{"Font files |/pub/win3/fonts|t files Files in ~/pub/win3/fo"}
        << QStringList{"/pub/win3/fonts|1995-12-10|a.zip|0|x"};

    // A blank line between heading lines: joined under 1, a new group under 2.
    const QStringList split{"** Index of A in ~/p/a", "", "** Index of B in ~/p/b",
                            "** Last Updated: 01/01/95 00:00", "f.zip 950101 x"};
    // In the joined heading the first "Index of", the first separator and the first path win, so
    // only A is recorded although B stands closer to the file.
    QTest::newRow("blank line in a heading, routine 1")
        << "1" << host << split << QStringList{"A |/p/a|01/01/95 00:00"}
        << QStringList{"/p/a|1995-01-01|f.zip|0|x"};
    QTest::newRow("blank line in a heading, routine 2")
        << "2" << host << split << QStringList{"B |/p/b|01/01/95 00:00"}
        << QStringList{"/p/b|1995-01-01|f.zip|0|x"};
    const QStringList cleared{"** Index of A in ~/p/a", "", "Archive Last Updated: 12/15/95",
                              "** Last Updated: 01/01/95 00:00", "f.zip 950101 x"};
    // The archive line makes the parser forget the blank line before it, so "Last Updated" joins
    // the group of A and supplies its modification text.
    QTest::newRow("archive line clears the blank, routine 2")
        << "2" << host << cleared << QStringList{"A |/p/a|01/01/95 00:00"}
        << QStringList{"/p/a|1995-01-01|f.zip|0|x"};
    // After the blank line "Last Updated" is a group of its own and the heading of A is gone. The
    // path is then taken from the first slash up to the next blank, which turns the date 01/01/95
    // into "/01/95".
    QTest::newRow("blank then Last Updated alone, routine 2")
        << "2" << host
        << QStringList{"** Index of A in ~/p/a", " ", "** Last Updated: 01/01/95 00:00",
                       "f.zip 950101 x"}
        << QStringList{"Unknown Category|/01/95|01/01/95 00:00"}
        << QStringList{"/01/95|1995-01-01|f.zip|0|x"};
}

void TestIndexParser::routines()
{
    QFETCH(QString, routine);
    QFETCH(QString, host);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, files);

    Fixture f;
    // A server's texts cannot hold NUL: the import stops there and says why.
    if (tarnwick::testing::currentBackend() == Backend::Server && lines.join(QString()).contains(QChar(0))) {
        // Only the row with a NUL gets here. The import must fail with a message naming the
        // character, and no file may be stored.
        QVERIFY(!f.import(lines, routine, host));
        QVERIFY2(f.cat->lastError().contains(QStringLiteral("NUL character")), qPrintable(f.cat->lastError()));
        QCOMPARE(f.cat->fileCount(), std::optional<qint64>(0));
        return;
    }
    QVERIFY2(f.import(lines, routine, host), qPrintable(f.cat->lastError()));
    QCOMPARE(f.categories(), categories);
    bool complete = false;
    QCOMPARE(f.files(pathsOf(files, categories), &complete), files);
    // The rows compared above cover only the paths asked for; this shows that no file was stored
    // under another path.
    QVERIFY(complete);
}

// Follows the parser's state line by line under routine 2. A blank line sets a flag; the next
// heading line clears the flag and starts a new group, while a file line closes the group and
// keeps its path.
void TestIndexParser::routine2State()
{
    Fixture f;
    IndexParser parser(*f.writer, source, "2", defaultArchiveHost());
    QVERIFY(parser.handleLine("** Index of A in ~/p/a"));
    QVERIFY(parser.headingFound());
    // The heading is held without its "**" but with the blank that follows them.
    QCOMPARE(parser.headingString(), QString(" Index of A in ~/p/a"));
    QVERIFY(parser.handleLine(""));
    QVERIFY(parser.spaceFound());
    QVERIFY(parser.handleLine("** Index of B in ~/p/b"));
    QVERIFY(!parser.spaceFound());
    // The text of A is replaced, not added to, because a blank line came between.
    QCOMPARE(parser.headingString(), QString(" Index of B in ~/p/b"));
    // A line of only blanks counts as a blank line. It does not discard the heading by itself, so
    // the file that follows still belongs to B.
    QVERIFY(parser.handleLine("   "));
    QVERIFY(parser.spaceFound());
    QVERIFY(parser.handleLine("b.zip 951218 x"));
    QVERIFY(!parser.spaceFound());
    QVERIFY(!parser.headingFound());
    // The file line has turned the heading into path and category, so its text is emptied and the
    // next heading starts fresh.
    QCOMPARE(parser.headingString(), QString());
    QCOMPARE(parser.activePathName(), QString("/p/b"));
    QCOMPARE(parser.categoryShown(), QString("B "));
    QCOMPARE(parser.fileNameRead(), QString("b.zip"));
}

void TestIndexParser::otherRoutines()
{
    const QStringList lines{"** Index of A in ~/p/a", "a.zip 951218 x", "b.zip 951218 y"};
    for (const QString routine : {"3", "4", "5", "6", "7", ""}) {
        Fixture f;
        LinesImport run(*f.writer, source, routine, lines);
        // Comparing as text is enough here, since the names in the list have at most one character
        // and the empty one sorts before "3".
        const bool known = routine >= "3" && routine <= "6";
        // Routines 3 to 6 read every line; any other stops at the first.
        QCOMPARE(run.import.run(100).stop,
                 known ? IndexImport::Stop::End : IndexImport::Stop::UnknownRoutine);
        // The line at which an unknown routine stops is counted as read.
        QCOMPARE(run.import.linesRead(), known ? 3 : 1);
        QVERIFY(run.import.finish());
        // Neither kind of routine stores anything: 3 to 6 take the lines without making records of
        // them.
        QCOMPARE(f.categories(), QStringList());
        QCOMPARE(f.cat->fileCount(), std::optional<qint64>(0));
        QCOMPARE(IndexParser::isKnownRoutine(routine), known);
    }
    QVERIFY(IndexParser::isKnownRoutine("1"));
    QVERIFY(IndexParser::isKnownRoutine("2"));
    // Routine names are compared as text, so "01" is not routine 1.
    QVERIFY(!IndexParser::isKnownRoutine("01"));
}

void TestIndexParser::reimportMarksSeen()
{
    // Two of the files have a blank date: such a file must be found again by its key just like one
    // with a date.
    const QStringList lines{"** Index of A in ~/p/a", "a.zip 951218 x", "tiny.zip 9512",
                            "b.zip 000000 blank date"};
    Fixture f;
    QVERIFY(f.import(lines, "1"));
    bool complete = false;
    const QStringList paths{"/p/a"};
    QCOMPARE(f.files(paths, &complete),
             QStringList({"/p/a||b.zip|0|blank date", "/p/a||tiny.zip|0|",
                          "/p/a|1995-12-18|a.zip|0|x"}));
    QVERIFY(complete);
    // The first repeat turns the mark from 0 to 1. The second shows that it stays 1 and that no
    // file is added twice.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(f.import(lines, "1"));
        QCOMPARE(f.files(paths, &complete),
                 QStringList({"/p/a||b.zip|1|blank date", "/p/a||tiny.zip|1|",
                              "/p/a|1995-12-18|a.zip|1|x"}));
        QVERIFY(complete);
    }
}

void TestIndexParser::changedDateAddsRecord()
{
    Fixture f;
    QVERIFY(f.import({"** Index of A in ~/p/a", "a.zip 951218 x", "b.zip 951218 y"}, "1"));
    QVERIFY(f.import({"** Index of A in ~/p/a", "a.zip 951220 x2", "b.zip 951218 y2"}, "1"));
    bool complete = false;
    // The date is part of what identifies a file. a.zip with a new date becomes a second record
    // and the old one keeps its 0, while b.zip is found again, is marked 1 and keeps its first
    // description, "y" and not "y2".
    QCOMPARE(f.files({"/p/a"}, &complete),
             QStringList({"/p/a|1995-12-18|a.zip|0|x", "/p/a|1995-12-18|b.zip|1|y",
                          "/p/a|1995-12-20|a.zip|0|x2"}));
    QVERIFY(complete);
}

void TestIndexParser::repeatedCategoryKeepsOneRecord()
{
    Fixture f;
    QVERIFY(f.import({"** Index of A in ~/p/one", "** Last Updated: 1", "a.zip 951218 x",
                      "** Index of A in ~/p/two", "** Last Updated: 2", "b.zip 951218 y"},
                     "1"));
    // A category is identified by its name within the source: the second heading overwrites path
    // and modification text. The files stay under the path they were read with.
    QCOMPARE(f.categories(), QStringList{"A |/p/two|2"});
    // A later import with yet another path still goes on, and its path wins.
    QVERIFY(f.import({"** Index of A in ~/p/three", "c.zip 951218 z"}, "1"));
    // This heading has no "Last Updated:", so the earlier "2" gives way to the text cut from the
    // heading itself.
    QCOMPARE(f.categories(), QStringList{"A |/p/three|n ~/p/three"});
    bool complete = false;
    QCOMPARE(f.files({"/p/one", "/p/two", "/p/three"}, &complete),
             QStringList({"/p/one|1995-12-18|a.zip|0|x", "/p/three|1995-12-18|c.zip|0|z",
                          "/p/two|1995-12-18|b.zip|0|y"}));
    QVERIFY(complete);
}

void TestIndexParser::longTextsStoredWhole_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("files");

    const QString updated = "** Last Updated: 12/18/95 10:00";
    // Wider than their fields (category 80, path 128).
    const QString category85(85, 'C');
    // 3 characters and 147 make a path of 150, over the field width of 128.
    const QString path150 = "/p/" + QString(147, 'x');
    QTest::newRow("wider than the fields")
        << QStringList{"** Index of " + category85 + " in ~" + path150, updated, "a.zip 951218 d"}
        << QStringList{category85 + " |" + path150 + "|12/18/95 10:00"}
        << QStringList{path150 + "|1995-12-18|a.zip|0|d"};
    // A heading line over 255 characters keeps its category and its path.
    const QString category300 = "Long " + QString(295, 'C');
    // The prefix has 14 characters, so 186 more make 200. Together with the category of 300 the
    // heading line is longer than 500 characters.
    const QString path200 = "/ftp/pub/win3/" + QString(186, 'y');
    QTest::newRow("heading line over 255 characters")
        << QStringList{"** Index of " + category300 + " in ~" + path200, updated, "b.zip 951218 d"}
        << QStringList{category300 + " |" + path200 + "|12/18/95 10:00"}
        << QStringList{path200 + "|1995-12-18|b.zip|0|d"};
    const QString path283 = "/ftp/pub/win3/" + QString(269, 'z');
    QTest::newRow("path of 283 characters")
        << QStringList{"** Index of Games in ~" + path283, updated, "c.zip 951218 d"}
        << QStringList{"Games |" + path283 + "|12/18/95 10:00"}
        << QStringList{path283 + "|1995-12-18|c.zip|0|d"};
    // Past 255 characters of one line, the modification text is still found.
    const QString category400(400, 'K');
    // Here everything stands in one line. The path ends at the blank after "/p/k", and the second
    // "**" within the line does not get in the way of "Last Updated:".
    QTest::newRow("last updated after 255 characters")
        << QStringList{"** Index of " + category400 + " in ~/p/k ** Last Updated: 11/30/95 08:15",
                       "k.zip 951130 d"}
        << QStringList{category400 + " |/p/k|11/30/95 08:15"}
        << QStringList{"/p/k|1995-11-30|k.zip|0|d"};
    const QString description(5000, 'd');
    QTest::newRow("description of 5000 characters")
        << QStringList{"** Index of A in ~/p/a", "d.zip 951218 " + description}
        << QStringList{"A |/p/a|n ~/p/a"} << QStringList{"/p/a|1995-12-18|d.zip|0|" + description};
    QTest::newRow("description after a tab")
        << QStringList{"** Index of A in ~/p/a", "e.zip\t951218 " + description}
        << QStringList{"A |/p/a|n ~/p/a"} << QStringList{"/p/a|1995-12-18|e.zip|0|" + description};
    // The modification text is 30 characters by rule.
    QTest::newRow("modification text of 30 characters")
        << QStringList{"** Index of A in ~/p/a", "** Last Updated: Mon 12/18/1995 10:00:00 local time and more",
                       "f.zip 951218 d"}
        << QStringList{"A |/p/a|Mon 12/18/1995 10:00:00 local "} << QStringList{"/p/a|1995-12-18|f.zip|0|d"};
    // The most a heading group holds, with a blank before each of its two
    // lines' texts (a line holds at most 1 MiB): no separator, no path.
    const QString most((IndexParser::maxHeadingChars - 2) / 2, 'h');
    QTest::newRow("heading group of the most characters")
        << QStringList{"** " + most, "** " + most, "g.zip 951218 d"}
        << QStringList{"Unknown Category|/ftp/pub/win3/?|" + most.left(30)}
        << QStringList{"/ftp/pub/win3/?|1995-12-18|g.zip|0|d"};
}

void TestIndexParser::longTextsStoredWhole()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, files);
    Fixture f;
    QVERIFY(f.import(lines, "1"));
    QCOMPARE(f.categories(), categories);
    bool complete = false;
    // Whole texts are compared, so a text cut anywhere on the way to the table shows as a
    // difference.
    QCOMPARE(f.files(pathsOf(files, categories), &complete), files);
    QVERIFY(complete);
}

void TestIndexParser::headingGroupBound_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("refusedAt"); // 0-based; -1: every line is taken
    QTest::addColumn<QStringList>("categories");

    // Each of these adds a blank and 500,000 characters to the heading.
    const QString half = "** " + QString(500000, 'h');
    const QString index = "** Index of Big in ~/p/a";
    // The modification text is taken from the 14th character of the joined heading, which lies
    // within the run of h, so it is 30 times that letter.
    const QStringList big{"Big |/p/a|" + QString(30, 'h')};
    // Two lines make 1,000,002 characters, and the third would bring the heading to 1,500,003,
    // over the limit of 1,048,576. It stands at index 3, after the file line.
    QTest::newRow("three lines joined are too long")
        << "1" << QStringList{"a.zip 951218 before", half, half, half, index, "b.zip 951218 x"} << 3
        << QStringList{};
    // The blank line does not end the group under routine 1, so the third long line is refused
    // just as without it.
    QTest::newRow("routine 1 joins across a blank line")
        << "1" << QStringList{half, half, "", half, index, "b.zip 951218 x"} << 3 << QStringList{};
    // The first two long lines are dropped at the blank line, and the third shares its group only
    // with the short heading.
    QTest::newRow("routine 2: a blank line starts a new group")
        << "2" << QStringList{half, half, "", half, index, "b.zip 951218 x"} << -1 << big;
    // A file line ends a group. The larger group here has 1,000,024 characters and still fits, and
    // both groups name the category Big, which leaves one record.
    QTest::newRow("each group within the bound")
        << "1" << QStringList{half, index, "b.zip 951218 x", half, half, index, "c.zip 951218 y"} << -1
        << big;
}

void TestIndexParser::headingGroupBound()
{
    QFETCH(QString, routine);
    QFETCH(QStringList, lines);
    QFETCH(int, refusedAt);
    QFETCH(QStringList, categories);
    Fixture f;
    LinesImport run(*f.writer, source, routine, lines);
    const IndexImport::StepResult step = run.import.step(int(lines.size()));
    QCOMPARE(step.stop, refusedAt < 0 ? IndexImport::Stop::End : IndexImport::Stop::LineRefused);
    // The refused line is counted as read, hence one more than its index.
    QCOMPARE(run.import.linesRead(), refusedAt < 0 ? lines.size() : refusedAt + 1);
    if (refusedAt >= 0) {
        // A refusal must be told apart from a failure to store: it concerns the listing, not the
        // disk.
        QVERIFY(!run.import.diskFull());
        QCOMPARE(step.problem, QStringLiteral("its heading group is longer than 1048576 "
                                              "characters, the most a heading may hold"));
        QCOMPARE(run.import.parser().refusal(), step.problem);
        // The refused line was not added to the heading, so the text held stays within the limit.
        QVERIFY(run.import.parser().headingString().size() <= IndexParser::maxHeadingChars);
    }
    // A refused line does not spoil the import: what was handled before it can still be finished.
    QVERIFY(run.import.finish());
    QCOMPARE(f.categories(), categories);
}

void TestIndexParser::edgeCaseListings_data()
{
    // The expected files are those after the first import, all with the mark 0. edgeCaseListings()
    // works out the rows after the second import from them.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("files");

    // Both line forms with their odd cases: a file above the first heading,
    // a tab, names of twelve characters, short and broken dates, blank lines.
    QTest::newRow("routine 1")
        << "edgecases1.txt" << "1"
        << QStringList{"Desktop Utilities |/ftp/pub/win3/desktop|12/18/95 10:00",
                       "Games |/ftp/pub/win3/games|11/30/95 08:15",
                       "Utilities |/ftp/pub/win3/util|12/01/95 21:40"}
        << QStringList{
               "|1995-12-01|WELCOME.TXT|0|Read me first: how this archive is laid out",
               "/ftp/pub/win3/desktop||baddate.zip|0|Letters in the date",
               "/ftp/pub/win3/desktop||nodate.zip|0|A date that is no date",
               "/ftp/pub/win3/desktop||tiny.zip|0|",
               "/ftp/pub/win3/desktop|1995-03-01|wallpapr.zip|0|Tiled wallpaper collection (tab after the name)",
               "/ftp/pub/win3/desktop|1995-07-04|clock20.zip|0|Analog clock for the desktop, version 2.0",
               "/ftp/pub/win3/desktop|1995-11-02|LONGNAMEFILE|0|Name of twelve characters with no separator",
               "/ftp/pub/win3/desktop|1995-12-18|DESKTOP1.ZIP|0|A desktop utility",
               "/ftp/pub/win3/games|1995-09-12|mines2.zip|0|Minesweeper clone with sound",
               "/ftp/pub/win3/games|1995-10-15|cards.zip|0|",
               "/ftp/pub/win3/games|1995-11-30|chess4.zip|0|Chess with a 3D board",
               "/ftp/pub/win3/util|1993-02-01|pkz204g.exe|0|The well known archiver",
               "/ftp/pub/win3/util|1995-04-15|unzip51.zip|0|Free unzipper"};
    QTest::newRow("routine 2")
        << "edgecases2.txt" << "2"
        << QStringList{"Font files |/pub/win3/fonts|12/10/95 12:00",
                       "Printing |/pub/win3/print|11/11/95 11:11",
                       "Sound Tools |/pub/win3/sound|12/12/95 16:30"}
        << QStringList{"/pub/win3/fonts|1995-12-05|ttfont2.zip|0|More TrueType fonts",
                       "/pub/win3/fonts|1995-12-10|ttfont1.zip|0|Twenty TrueType fonts",
                       "/pub/win3/print|1995-01-01|envelope.zip|0|Envelope printer",
                       "/pub/win3/print|1995-11-11|prnspool.zip|0|Print spooler",
                       "/pub/win3/sound|1995-11-01|midiplay.zip|0|MIDI player (tabs around the date)",
                       "/pub/win3/sound|1995-12-12|wavedit.zip|0|Wave file editor"};
}

void TestIndexParser::edgeCaseListings()
{
    QFETCH(QString, file);
    QFETCH(QString, routine);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, files);

    const QString path = QFINDTESTDATA(file);
    // QFINDTESTDATA gives an empty string for a file it cannot find; stopping here keeps that
    // apart from a fault in the import.
    QVERIFY(!path.isEmpty());
    Fixture f;
    QVERIFY2(f.importFile(path, routine), qPrintable(f.cat->lastError()));
    QCOMPARE(f.categories(), categories);
    bool complete = false;
    QCOMPARE(f.files(pathsOf(files, categories), &complete), files);
    QVERIFY(complete);

    // The second import marks every file seen and adds nothing.
    QVERIFY(f.importFile(path, routine));
    QCOMPARE(f.categories(), categories);
    // Only the mark, the fourth field, changes. The description is taken from the fifth field to
    // the end, so a "|" within it would survive.
    QStringList seen;
    for (const QString &row : files)
        seen << row.section(u'|', 0, 2) + "|1|" + row.section(u'|', 4);
    QCOMPARE(f.files(pathsOf(files, categories), &complete), seen);
    QVERIFY(complete);
}

void TestIndexParser::deliveredSamplesReadAsARealListing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QStringList>("categories");
    // Only the number of files is given here; their fields are checked one by one in the test.
    QTest::addColumn<int>("files");
    QTest::newRow("cicaindx.txt")
        << "cicaindx.txt" << "1"
        << QStringList{"Desktop Utilities |/ftp/pub/win3/desktop|12/18/95 10:00",
                       "Fonts |/ftp/pub/win3/fonts|11/28/95 16:45",
                       "Games |/ftp/pub/win3/games|12/14/95 09:20",
                       "Internet Tools |/ftp/pub/win3/winsock|12/18/95 08:05",
                       "Programmer's Tools |/ftp/pub/win3/programr|12/05/95 11:30",
                       "Utilities |/ftp/pub/win3/util|12/16/95 21:40"}
        << 27;
    QTest::newRow("cicaindx-jan96.txt")
        << "cicaindx-jan96.txt" << "1"
        << QStringList{"Desktop Utilities |/ftp/pub/win3/desktop|01/12/96 17:20",
                       "Fonts |/ftp/pub/win3/fonts|11/28/95 16:45",
                       "Games |/ftp/pub/win3/games|01/05/96 12:00",
                       "Internet Tools |/ftp/pub/win3/winsock|01/09/96 19:45",
                       "Programmer's Tools |/ftp/pub/win3/programr|12/05/95 11:30",
                       "Utilities |/ftp/pub/win3/util|01/11/96 08:30"}
        << 33;
    QTest::newRow("simtelix.txt")
        << "simtelix.txt" << "2"
        << QStringList{"Desktop files |/pub/win3/desktop|12/12/95 14:10",
                       "Font files |/pub/win3/font|12/10/95 12:00",
                       "Graphics files |/pub/win3/graphics|12/14/95 10:25",
                       "Printer files |/pub/win3/printer|11/11/95 11:11",
                       "Sound files |/pub/win3/sound|12/12/95 16:30"}
        << 12;
}

void TestIndexParser::deliveredSamplesReadAsARealListing()
{
    // What a new user imports first: every line a category's or a file's,
    // every file in a category, with a date and a description.
    QFETCH(QString, file);
    QFETCH(QString, routine);
    QFETCH(QStringList, categories);
    QFETCH(int, files);

    const QString path = QFINDTESTDATA("../../../data/" + file);
    QVERIFY(!path.isEmpty());
    Fixture f;
    QVERIFY2(f.importFile(path, routine), qPrintable(f.cat->lastError()));
    QCOMPARE(f.categories(), categories);
    bool complete = false;
    const QStringList rows = f.files(pathsOf({}, categories), &complete);
    QVERIFY2(complete, "a file outside every category");
    QCOMPARE(rows.size(), files);
    QStringList names;
    for (const QString &row : rows) {
        const QStringList field = row.split(u'|');
        QVERIFY2(QDate::fromString(field[1], Qt::ISODate).isValid(), qPrintable(row));
        // A wrong century would still be a valid date, so the year is checked to lie in the 1990s.
        QVERIFY2(field[1].startsWith(QStringLiteral("199")), qPrintable(row));
        QVERIFY2(!field[4].isEmpty(), qPrintable(row));
        // The catalogue was empty, so a mark of 1 would mean that the listing names the same file
        // twice.
        QCOMPARE(field[3], QStringLiteral("0"));
        names << field[2];
    }
    names.removeDuplicates();
    // The file names are unique over the whole listing, not only within a category.
    QCOMPARE(names.size(), files);
}

void TestIndexParser::deliveredLaterListingAddsItsNewFiles()
{
    // The same archive a month on: a second import marks the files it finds
    // again and adds only the new versions and new files, which show as new.
    Fixture f;
    QVERIFY(f.importFile(QFINDTESTDATA("../../../data/cicaindx.txt"), "1"));
    bool complete = false;
    const QStringList first = f.files(pathsOf({}, f.categories()), &complete);
    QVERIFY(f.importFile(QFINDTESTDATA("../../../data/cicaindx-jan96.txt"), "1"));
    // Both listings name the same six categories, so the second import updates records and adds
    // none.
    QCOMPARE(f.categories().size(), 6);
    QStringList fresh;
    int seen = 0;
    for (const QString &row : f.files(pathsOf({}, f.categories()), &complete)) {
        if (row.section(u'|', 3, 3) == QStringLiteral("0"))
            fresh << row.section(u'|', 0, 2);
        else
            ++seen;
    }
    QVERIFY(complete);
    // Each of the 27 files of the first import is found again. The 6 new ones below bring the
    // catalogue to the 33 files of the later listing.
    QCOMPARE(seen, first.size());
    QCOMPARE(fresh, (QStringList{"/ftp/pub/win3/desktop|1996-01-08|deskmn23.zip",
                                 "/ftp/pub/win3/desktop|1996-01-12|calndr10.zip",
                                 "/ftp/pub/win3/games|1996-01-05|bridge3.zip",
                                 "/ftp/pub/win3/util|1996-01-02|unzip52.zip",
                                 "/ftp/pub/win3/util|1996-01-11|wzip60.zip",
                                 "/ftp/pub/win3/winsock|1996-01-09|ftpwin33.zip"}));
}

void TestIndexParser::lookupOutcomesInAnyOrder()
{
    // The lookup tries first what settled the previous file; every outcome
    // after every other must still come out right.
    Fixture f;
    CatalogueStore &files = *f.cat;
    // Records made here differ only in the file name, so source, path and date are of no help in
    // telling them apart.
    auto record = [](const QString &name) {
        FileRecord r;
        r.sourceName = source;
        r.pathName = QStringLiteral("/p");
        r.date = QDate(1995, 12, 18);
        r.fileName = name;
        r.description = QStringLiteral("d");
        return r;
    };
    using M = FileTable::Mark;
    for (const char *name : {"u1", "u2", "u3", "m1", "m2", "m3"})
        QCOMPARE(files.markOrAdd(record(name)), M::Added);
    // A second look at u1, u2 and u3 marks them, so a third one will find nothing to change. m1 to
    // m3 stay at 0 and still have their marking to come.
    for (const char *name : {"u1", "u2", "u3"})
        QCOMPARE(files.markOrAdd(record(name)), M::Marked);

    // The order mixes the three outcomes so that different ones follow each other. n4 goes through
    // all of them: added, then marked, then unchanged.
    const QList<std::pair<const char *, M>> steps{
        {"n1", M::Added},     {"n2", M::Added},     {"m1", M::Marked},    {"m2", M::Marked},
        {"u1", M::Unchanged}, {"u2", M::Unchanged}, {"m3", M::Marked},    {"n3", M::Added},
        {"u3", M::Unchanged}, {"n4", M::Added},     {"n4", M::Marked},    {"n1", M::Marked},
        {"n4", M::Unchanged}, {"n2", M::Marked}};
    for (const auto &[name, mark] : steps)
        QCOMPARE(files.markOrAdd(record(name)), mark);
    bool complete = false;
    // n3 is the only one left at 0, since it was added and not looked up again.
    QCOMPARE(f.files({"/p"}, &complete),
             QStringList({"/p|1995-12-18|m1|1|d", "/p|1995-12-18|m2|1|d", "/p|1995-12-18|m3|1|d",
                          "/p|1995-12-18|n1|1|d", "/p|1995-12-18|n2|1|d", "/p|1995-12-18|n3|0|d",
                          "/p|1995-12-18|n4|1|d", "/p|1995-12-18|u1|1|d", "/p|1995-12-18|u2|1|d",
                          "/p|1995-12-18|u3|1|d"}));
    QVERIFY(complete);
}

void TestIndexParser::sessionCommitsAtStepEnds()
{
    Fixture f;
    // A second store on the same catalogue sees only what was committed, so its count tells when
    // the writer's rows became lasting.
    const std::unique_ptr<CatalogueStore> reader = openCatalogue(f.aliases);
    QVERIFY(reader->open(Table::Files));
    // A failed count gives -1, which cannot be mistaken for an empty table.
    auto stored = [&reader] { return reader->fileCount().value_or(-1); };

    // The three sessions below use this parser one after the other, and the numbers of stored
    // files add up across them.
    IndexParser parser(*f.writer, source, "1", defaultArchiveHost());
    {
        // An interval no step reaches: only finish() commits.
        ImportSession session(*f.writer, parser, 3600 * 1000);
        QVERIFY(session.handleLine("a.zip 951218 x"));
        QVERIFY(session.endStep());
        QVERIFY(f.cat->inTransaction());
        QCOMPARE(stored(), 0);
        QVERIFY(session.finish());
        QVERIFY(!f.cat->inTransaction());
        QCOMPARE(stored(), 1);
        QCOMPARE(session.commits(), 1);
    }
    {
        // Every step is old enough: each endStep() commits.
        ImportSession session(*f.writer, parser, 0);
        QVERIFY(session.handleLine("b.zip 951218 x"));
        QVERIFY(session.endStep());
        QCOMPARE(stored(), 2);
        QVERIFY(session.endStep()); // nothing new: no empty commit
        QVERIFY(session.handleLine("c.zip 951218 x"));
        QVERIFY(session.endStep());
        QCOMPARE(stored(), 3);
        // Three calls of endStep() made two commits, because the one in the middle had no new line
        // behind it.
        QCOMPARE(session.commits(), 2);
    }
    {
        // The destructor commits what was handled.
        ImportSession session(*f.writer, parser, 3600 * 1000);
        QVERIFY(session.handleLine("d.zip 951218 x"));
    }
    // The session ended with its block and without finish(), yet no transaction is left open and
    // d.zip is the fourth file stored.
    QVERIFY(!f.cat->inTransaction());
    QCOMPARE(stored(), 4);
}

void TestIndexParser::failedLineKeepsEarlierRows()
{
    // The server keeps nothing of a transaction in which a statement failed
    // (tst_pgimportbatch shows it); the table files keep the rows before it.
    if (tarnwick::testing::currentBackend() == Backend::Server)
        QSKIP("a failed statement ends the server's transaction");
    // CTGRY.DB is not attached, so the category record cannot be written.
    Fixture f(false);
    // a.zip comes before any heading and needs no category. The heading line by itself writes
    // nothing, so the failure comes at b.zip, when the category record is due.
    LinesImport run(*f.writer, source, "1", {"a.zip 951218 x", "** Index of A in ~/p/a", "b.zip 951218 y"});
    const IndexImport::StepResult step = run.import.step(3);
    QCOMPARE(step.stop, IndexImport::Stop::TableFailed);
    // This is SQLite's own message, passed on unchanged as the problem.
    QCOMPARE(step.problem, QStringLiteral("no such table: ctgry.CTGRY"));
    QCOMPARE(run.import.linesRead(), 3);
    // finish() must still succeed after the failed line, for it commits the row of a.zip.
    QVERIFY(run.import.finish());
    // A newly opened store is asked, so the row must have reached the table files and not just the
    // writer's transaction.
    const std::unique_ptr<CatalogueStore> reader = openCatalogue(f.aliases);
    QVERIFY(reader->open(Table::Files));
    // One row under the empty path: a.zip, stored before the line that failed.
    QCOMPARE(reader->filesOf(source, "")->size(), size_t(1));
}

TARNWICK_TEST_ON_EACH_BACKEND(TestIndexParser, QCoreApplication)
#include "tst_indexparser.moc"
