/*
 * Feeds listings in the Aminet, Master-Index, CPAN and FILES.BBS formats to the importer and
 * compares what the catalogue then holds with rows written as text. Qt Test runs a _data slot
 * first and then its namesake once per data row, which fetches the columns by name. The importing
 * tests make a new ListingFixture, and importing twice into one fixture stands for two editions of
 * a listing. Beside short hand-written cases there are generated ones that pass the limits on run
 * size, known directories and description length, and sample files with known contents.
 */
#include "ListingFixture.h"

#include "catalogue/Delivery.h"
#include "importer/MasterIndexRoutine.h"

#include "importer/LineRoutine.h"

#include <QTest>

using namespace tarnwick;
using tarnwick::testing::ListingFixture;
using tarnwick::testing::living;

namespace tarnwick::testing {
// The run of files a listing in no key order is written in.
struct SortedRunOf : ListingRoutine {
    // Deriving puts the base's names in scope, protected ones too, so the tests size their input
    // from the routine's own limits and follow when these change.
    static constexpr size_t size = sortedRun;
    static constexpr size_t directories = sortedDirectories;
};
constexpr size_t sortedRun = SortedRunOf::size;
// The directories known past which they are forgotten between runs.
constexpr size_t sortedDirectories = SortedRunOf::directories;
} // namespace tarnwick::testing

// Aminet, Master-Index, CPAN and FILES.BBS listings, each case a routine, a
// source address, lines and the rows they make.
class TestListingFormats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void shapes_data();
    void shapes();
    void editionsKeepTheirKeys_data();
    void editionsKeepTheirKeys();
    void notAListing_data();
    void notAListing();
    void markdownAsPlainText_data();
    void markdownAsPlainText();
    void cpanPackagesFarApart();
    void cpanDescriptionStopsAtItsLimit();
    void runsOfFilesInKeyOrder_data();
    void runsOfFilesInKeyOrder();
    void livingMasterIndex();
    void deliveredSamples_data();
    void deliveredSamples();
};

// A category is written name|path| and a file path|date|name|count|description. The count is 0 on
// a first import, and the date is empty where a line gives none. Files are expected in order of
// path, then date with the empty one first, then name, so a new case has to list them that way and
// not as its lines come.
void TestListingFormats::shapes_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("odd");

    // A name longer than its column pushes the rest right, so the fields have to be told apart by
    // blanks and not by position. The header's lines, which start with a bar, are not odd, and a
    // size may be "31K", "1.2M" or a bare 900.
    QTest::newRow("aminet: header, padded and long names, sizes, ages")
        << "aminet" << "aminet.net"
        << QStringList{"|", "| Aminet index, created on 9-Aug-2026", "|",
                       "AB.lha                         biz/dbase   31K 999 Nice address book program",
                       "amisync.lha                    comm/net   473K   0 Syncthing-compatible file sync daemon",
                       "AVeryLongArchiveNameThatPushesTheRest.lha comm/net 1.2M 12 Pushed right",
                       "nodesc.lha                     biz/dbase   27M   3",
                       "small.lha                      biz/dbase   900 1 Plain byte count"}
        << QStringList{"biz/dbase|/biz/dbase|", "comm/net|/comm/net|"}
        << QStringList{"/biz/dbase||AB.lha|0|Nice address book program", "/biz/dbase||nodesc.lha|0|",
                       "/biz/dbase||small.lha|0|Plain byte count",
                       "/comm/net||AVeryLongArchiveNameThatPushesTheRest.lha|0|Pushed right",
                       "/comm/net||amisync.lha|0|Syncthing-compatible file sync daemon"}
        << 0;
    // The address's part after the host goes before the path only: the category stays "biz/dbase"
    // and its path becomes "/aminet/biz/dbase". The five odd lines have a leading blank, a
    // directory without a slash, a size that is no number, an age of 1000 where 999 passes, and no
    // age at all.
    QTest::newRow("aminet: a root, and odd lines")
        << "aminet" << "ftp.aminet.net/aminet"
        << QStringList{"AB.lha  biz/dbase  31K 999 Fine", "  indented.lha biz/dbase 31K 1 x", "bad.lha nodir 31K 1 x",
                       "bad.lha biz/dbase big 1 x", "bad.lha biz/dbase 31K 1000 x", "bad.lha biz/dbase 31K"}
        << QStringList{"biz/dbase|/aminet/biz/dbase|"} << QStringList{"/aminet/biz/dbase||AB.lha|0|Fine"} << 5;

    // The "key: value" lines right after a name, with their indented continuation, stay out of the
    // description; the text after them is joined with single blanks, over paragraphs too. "old"
    // makes no file because a later heading names it as a directory, which can only be known once
    // that heading is read, while "notadir" has none and stays a file. "old/older/deep.txt" and,
    // under the next heading, "older/deep.txt" are the same path, so they make one row with the
    // first description.
    QTest::newRow("master-index: entries, metadata, deeper names, directories")
        << "master-index" << "ifarchive.org"
        << QStringList{"# if-archive/games:", "", "Hey: these are some game files.", "", "## game1.z5", "tuid: xyz111",
                       "ifwiki: Adventure", "", "Game number 1.", "Second line.", "", "Second paragraph.",
                       "## bothgames.zip", "tuid: xyz111", "    xyz222", "## old", "", "The directory of old stuff.",
                       "## notadir", "", "An undotted file.", "## old/older/deep.txt", "", "Deeper.",
                       "------------------------------------------------------", "", "# if-archive/games/old:",
                       "## older/deep.txt", "", "Named again lower down.", "## space name ü.txt", "", "Spaces."}
        << QStringList{"if-archive/games|/if-archive/games|", "if-archive/games/old|/if-archive/games/old|",
                       "if-archive/games/old/older|/if-archive/games/old/older|"}
        << QStringList{"/if-archive/games||bothgames.zip|0|", "/if-archive/games||game1.z5|0|Game number 1. Second line. Second paragraph.",
                       "/if-archive/games||notadir|0|An undotted file.",
                       "/if-archive/games/old||space name ü.txt|0|Spaces.",
                       "/if-archive/games/old/older||deep.txt|0|Deeper."}
        << 0;
    // An entry needs a directory heading before it; early.txt has none, so it is counted and left
    // out, and the import goes on with a.txt.
    QTest::newRow("master-index: an entry before any directory is odd")
        << "master-index" << "host/root"
        << QStringList{"## early.txt", "# d:", "## a.txt", "text"}
        << QStringList{"d|/root/d|"} << QStringList{"/root/d||a.txt|0|text"} << 1;

    // Each line is a package, and lines that name the same archive make one row whose description
    // lists them. A version "undef" is dropped, so Acme::Foo::Bar stands alone after "Acme::Foo
    // 1.00". The path gets "/authors/id/" before the archive's own directory.
    QTest::newRow("cpan: header, packages of one file, versions")
        << "cpan" << "www.cpan.org"
        << QStringList{"File:         02packages.details.txt", "Line-Count:   4", "", 
                       "Acme::Foo                      1.00  A/AU/AUTHOR/Acme-Foo-1.00.tar.gz",
                       "Acme::Foo::Bar                undef  A/AU/AUTHOR/Acme-Foo-1.00.tar.gz",
                       "Acme::Other                    0.5   A/AU/AUTHOR/Acme-Other-0.5.tar.gz",
                       "Zed                            2     Z/ZE/ZED/sub/Zed-2.zip"}
        << QStringList{"A/AU/AUTHOR|/authors/id/A/AU/AUTHOR|", "Z/ZE/ZED/sub|/authors/id/Z/ZE/ZED/sub|"}
        << QStringList{"/authors/id/A/AU/AUTHOR||Acme-Foo-1.00.tar.gz|0|Acme::Foo 1.00, Acme::Foo::Bar",
                       "/authors/id/A/AU/AUTHOR||Acme-Other-0.5.tar.gz|0|Acme::Other 0.5",
                       "/authors/id/Z/ZE/ZED/sub||Zed-2.zip|0|Zed 2"}
        << 0;
    // The blank line ends the header, so "Line-Count: 1" after it is odd, unlike the one before
    // the blank in the case above. The other four have two words, a file without a directory, and
    // twice a fourth word. The address's closing slash isn't doubled in the path.
    QTest::newRow("cpan: a root, odd lines")
        << "cpan" << "mirror.example.org/pub/CPAN/"
        << QStringList{"", "A 1 A/AU/AUTHOR/A-1.tar.gz", "Line-Count: 1", "two words", "A 1 nopath.tar.gz",
                       "A 1 A/AU/ trailing", "A 1 A/AU/AUTHOR/A-1.tar.gz extra"}
        << QStringList{"A/AU/AUTHOR|/pub/CPAN/authors/id/A/AU/AUTHOR|"}
        << QStringList{"/pub/CPAN/authors/id/A/AU/AUTHOR||A-1.tar.gz|0|A 1"} << 5;

    // An indented line, by blanks or a tab, continues the entry above and is joined with one
    // blank. Dates read month first: 12/15/2010 gives 2010-12-15 and 10-02-95 gives 1995-10-02.
    // The category takes the last part of the address's path as its name.
    QTest::newRow("files.bbs: classic and extended lines, continuations")
        << "files.bbs" << "bbs.example.org/files/games"
        << QStringList{"DOOM.ZIP     The game of the year", "   continued here", "extended.zip  12/15/2010 06:34 PM  11258 Bytes",
                       "    First line of it", "\tsecond line", "", "SHORT.ARJ  10-02-95 dated the short way",
                       "ünï.zip  Unicode name"}
        << QStringList{"games|/files/games|"}
        << QStringList{"/files/games||DOOM.ZIP|0|The game of the year continued here",
                       "/files/games||ünï.zip|0|Unicode name",
                       "/files/games|1995-10-02|SHORT.ARJ|0|",
                       "/files/games|2010-12-15|extended.zip|0|First line of it second line"}
        << 0;
    // Without a root the path is empty, hence the row that starts with two bars. Odd are an
    // indented line with no entry to continue, a name without a dot, "<html>", and a name with
    // nothing after its dot.
    QTest::newRow("files.bbs: no root names the category after the source, odd lines")
        << "files.bbs" << "bbs.example.org"
        << QStringList{"   a continuation of nothing", "NOEXT  no dot", "A.ZIP  fine", "<html>", "dotlast.  x"}
        << QStringList{"Living/Archive||"} << QStringList{"||A.ZIP|0|fine"} << 4;
}

void TestListingFormats::shapes()
{
    QFETCH(QString, routine);
    QFETCH(QString, address);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, files);
    QFETCH(int, odd);

    // Line by line too: a step's end must not lose what waits for more lines.
    for (int perStep : {100, 1}) {
        // A new fixture for each step size, as a second import into the same one would find the
        // rows again and count 1 instead of 0.
        ListingFixture f;
        QVERIFY2(f.import(lines, routine, address, {}, perStep), qPrintable(f.cat->lastError()));
        QCOMPARE(f.categories(), categories);
        bool complete = false;
        QCOMPARE(f.files(ListingFixture::pathsOf(files), &complete), files);
        QVERIFY(complete);
        QCOMPARE(f.odd, qint64(odd));
    }
}

void TestListingFormats::editionsKeepTheirKeys_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second"); // the files of the first unchanged, and a new.* file
    QTest::addColumn<int>("rows");
    // The age grows between editions of an unchanged file, so it must not help to identify the
    // file; nor may the description.
    QTest::newRow("aminet: the age moves on")
        << "aminet" << QStringList{"kept.lha  biz/dbase  31K   0 Kept"}
        << QStringList{"kept.lha  biz/dbase  31K   5 Kept, described anew", "new.lha  biz/dbase  1K 0 New"} << 2;
    // kept.z5 also moves behind a new entry, so neither its place nor its tuid may decide whether
    // it is found again.
    QTest::newRow("master-index: metadata changes")
        << "master-index" << QStringList{"# if-archive/games:", "## kept.z5", "tuid: a", "", "Kept."}
        << QStringList{"# if-archive/games:", "## new.z5", "", "New.", "## kept.z5", "tuid: b", "", "Kept anew."} << 2;
    QTest::newRow("cpan: another package of the same file")
        << "cpan" << QStringList{"A 1 A/AU/AUTHOR/kept-1.tar.gz"}
        << QStringList{"A 1 A/AU/AUTHOR/kept-1.tar.gz", "B 1 A/AU/AUTHOR/kept-1.tar.gz", "C 1 A/AU/AUTHOR/new-1.tar.gz"} << 2;
    // NOTDATED.ZIP keeps its date, while its time goes from 06:34 PM to 07:00 AM and its size from
    // 11258 to 11300; it still has to be the same row.
    QTest::newRow("files.bbs: the description changes")
        << "files.bbs" << QStringList{"KEPT.ZIP  old words", "NOTDATED.ZIP 12/15/2010 06:34 PM  11258 Bytes"}
        << QStringList{"NEW.ZIP  new", "KEPT.ZIP  new words", "NOTDATED.ZIP 12/15/2010 07:00 AM  11300 Bytes"} << 3;
}

void TestListingFormats::editionsKeepTheirKeys()
{
    QFETCH(QString, routine);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, rows);
    ListingFixture f;
    QVERIFY(f.import(first, routine, "host"));
    QVERIFY(f.import(second, routine, "host"));
    bool complete = false;
    const QStringList found = f.files({}, &complete);
    QVERIFY(complete);
    QCOMPARE(found.size(), rows);
    // Found again, never new again; the new file new.
    for (const QString &row : found) {
        // Fields count from 0, so 2 is the name and 3 the count. The test tells new files by their
        // name alone: in the data a name starts with "new", in either case, exactly when the first
        // edition lacks it.
        const bool isNew = row.section(u'|', 2, 2).startsWith("new", Qt::CaseInsensitive);
        QVERIFY2(row.section(u'|', 3, 3) == (isNew ? "0" : "1"), qPrintable(found.join(u'\n')));
    }
}

void TestListingFormats::notAListing_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QStringList>("lines");
    const QStringList html{"<!DOCTYPE html>", "<html><head><title>404 Not Found</title></head>",
                           "<body><h1>Not Found</h1>", "<p>The requested URL was not found.</p></body></html>"};
    const QStringList lsLr{"./a:", "total 1", "-rw-r--r--  1 ftp net  1 Jan  1  2001 a.zip"};
    for (const char *routine : {"aminet", "master-index", "cpan", "files.bbs"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1: an HTML page").arg(routine))) << routine << html;
        QTest::newRow(qPrintable(QStringLiteral("%1: an ls-lR listing").arg(routine))) << routine << lsLr;
        QTest::newRow(qPrintable(QStringLiteral("%1: empty").arg(routine))) << routine << QStringList{};
    }
    QTest::newRow("cpan: its header alone") << "cpan" << QStringList{"File: 02packages.details.txt", "Line-Count: 0", ""};
}

void TestListingFormats::notAListing()
{
    QFETCH(QString, routine);
    QFETCH(QStringList, lines);
    ListingFixture f;
    QVERIFY(!f.import(lines, routine, "host"));
    // A refused listing leaves nothing behind: stop gives the reason, problem names the routine,
    // and neither a file nor a category is stored.
    QCOMPARE(f.stop, IndexImport::Stop::NotTheFormat);
    QCOMPARE(f.problem, routine);
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(0));
    QCOMPARE(f.categories(), QStringList());
}

void TestListingFormats::markdownAsPlainText_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("plain");
    QTest::newRow("link") << "The [README file](/if-archive/README) here." << "The README file here.";
    QTest::newRow("autolink") << "See <http://example.com/art/> now" << "See http://example.com/art/ now";
    QTest::newRow("emphasis") << "*Foo*: An _Art_ **Project** `code`" << "Foo: An Art Project code";
    // An underscore counts as a mark at a word's edge, as in "_Art_" above, and is plain text
    // between letters.
    QTest::newRow("underscores inside words stay") << "snake_case_name" << "snake_case_name";
    QTest::newRow("a lone bracket and angle stay") << "a [b and a < c" << "a [b and a < c";
    QTest::newRow("list item") << "- An [RSS feed](/x.rss) of arrivals" << "- An RSS feed of arrivals";
    QTest::newRow("marks in a link's text, the link last") << "see the [*new* `one`](/n)" << "see the new one";
}

void TestListingFormats::markdownAsPlainText()
{
    QFETCH(QString, markdown);
    QFETCH(QString, plain);
    QCOMPARE(plainFromMarkdown(markdown), plain);
}

void TestListingFormats::cpanPackagesFarApart()
{
    // Sorted by package, a distribution's packages may lie far apart.
    QStringList lines;
    // The first and last of 502 lines name the same archive, with 500 others between, so its row
    // can't be finished when the next archive begins; it has to take up "Moose 2" at the end. That
    // leaves 501 files.
    lines << "Aaa::First 1 M/MO/MOOSE/Moose-2.tar.gz";
    for (int i = 0; i < 500; ++i)
        lines << QStringLiteral("Between%1 1 B/BE/BETWEEN/Between%1-1.tar.gz").arg(i, 4, 10, QChar(u'0'));
    lines << "Moose 2 M/MO/MOOSE/Moose-2.tar.gz";
    ListingFixture f;
    QVERIFY(f.import(lines, "cpan", "host"));
    const auto moose = f.cat->filesOf(f.source, "/authors/id/M/MO/MOOSE");
    QVERIFY(moose);
    QCOMPARE(moose->size(), size_t(1));
    QCOMPARE(moose->front().description, QString("Aaa::First 1, Moose 2"));
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(501));
}

void TestListingFormats::cpanDescriptionStopsAtItsLimit()
{
    // A distribution of thousands of packages: its description takes a
    // package while the text so far and the package stay under 64 KiB, and
    // leaves out those past it. The last package that fits lands on the edge.
    constexpr qsizetype limit = 64 * 1024;
    const QString file = QStringLiteral(" H/HU/HUGE/Huge-1.tar.gz");
    QStringList lines;
    QString expected;
    // Each round adds 20 or 25 characters, depending on whether a version follows, and 18 the
    // first time. The loop so ends between 65,336 and 65,360 characters, which leaves room for an
    // edge name with a positive number of letters.
    for (int i = 0; expected.size() < limit - 200; ++i) {
        const QString name = QStringLiteral("Huge::Package%1").arg(i, 5, 10, QChar(u'0'));
        const bool undef = i % 3 == 0;
        lines << name + (undef ? QStringLiteral(" undef") : QStringLiteral(" 1.25")) + file;
        expected += (expected.isEmpty() ? QString() : QStringLiteral(", ")) + name
            + (undef ? QString() : QStringLiteral(" 1.25"));
    }
    // "Edge::AAA...A 9": one character short of the limit with the text so far.
    const QString edge = QStringLiteral("Edge::") + QString(limit - 1 - expected.size() - 8, u'A');
    // The 8 taken off above are "Edge::" and " 9". The ", " before the package isn't counted
    // against the limit: the text so far and the package make 65,535, and the stored text with the
    // separator has 65,537 characters. "Over 1" then no longer fits, and "Small 2" shows that the
    // limit holds for each file by itself.
    lines << edge + " 9" + file << "Over 1" + file << "Small 2 S/SM/SMALL/Small-2.tar.gz";
    expected += QStringLiteral(", ") + edge + QStringLiteral(" 9");
    ListingFixture f;
    QVERIFY(f.import(lines, "cpan", "host"));
    const auto huge = f.cat->filesOf(f.source, "/authors/id/H/HU/HUGE");
    QVERIFY(huge);
    QCOMPARE(huge->size(), size_t(1));
    QCOMPARE(huge->front().description.size(), expected.size());
    QCOMPARE(huge->front().description, expected);
    const auto small = f.cat->filesOf(f.source, "/authors/id/S/SM/SMALL");
    QVERIFY(small);
    QCOMPARE(small->size(), size_t(1));
    QCOMPARE(small->front().description, QString("Small 2"));
}

void TestListingFormats::runsOfFilesInKeyOrder_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("directories");
    const int run = int(tarnwick::testing::sortedRun);
    QTest::newRow("more files than one run holds") << run + 4000 << 37;
    // More directories than are kept known: they are forgotten after the
    // first run, and the second names them again.
    QTest::newRow("more directories than are kept known")
        << run + 4000 << int(tarnwick::testing::sortedDirectories) + 1000;
}

void TestListingFormats::runsOfFilesInKeyOrder()
{
    // The directories mixed: every file is written once, in its directory,
    // those of the last, partial run too.
    QFETCH(int, files);
    QFETCH(int, directories);
    QStringList lines;
    // Neighbouring lines lie in different directories: with 37 of them, f36 goes to d36/s and f37
    // to d0/s. The age stays under 999, within the three digits the format takes.
    for (int i = 0; i < files; ++i)
        lines << QStringLiteral("f%1.lha  d%2/s  1K %3 About %1").arg(i).arg(i % directories).arg(i % 999);
    ListingFixture f;
    QVERIFY(f.import(lines, "aminet", "host", {}, 1000));
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(files));
    QCOMPARE(f.categories().size(), qsizetype(std::min(files, directories)));
    for (int i : {0, 1, files / 2, files - 2, files - 1}) {
        const auto rows = f.cat->filesOf(f.source, QStringLiteral("/d%1/s").arg(i % directories));
        QVERIFY(rows);
        QStringList names;
        for (const FileRecord &r : *rows)
            names << r.fileName + u'|' + r.description;
        QVERIFY2(names.contains(QStringLiteral("f%1.lha|About %1").arg(i)), qPrintable(QString::number(i)));
    }
}

void TestListingFormats::livingMasterIndex()
{
    ListingFixture f;
    QVERIFY2(f.importFile(living("ifarchive/Master-Index"), "master-index", "ifarchive.org"),
             qPrintable(f.cat->lastError()));
    QCOMPARE(f.odd, 0);
    // These rows have three fields, date|name|description. A failed lookup gives an empty list, so
    // the comparison fails with its message instead of reading an empty result.
    const auto rowsOf = [&](const QString &path) {
        QStringList rows;
        if (const auto records = f.cat->filesOf(f.source, path))
            for (const FileRecord &r : *records)
                rows << dateKey(r.date) + u'|' + r.fileName + u'|' + r.description;
        return rows;
    };
    // Checked by hand against the sample: "art" and "games" have directories
    // of their own, "comp" has none and so reads as a file.
    QCOMPARE(rowsOf("/if-archive"), QStringList({"|comp|Competitions. This is a long line of text so we can see how "
                                                 "the column width is going to work out in real life."}));
    QCOMPARE(rowsOf("/if-archive/art"),
             QStringList({"|concept.txt|The concept statement of the art show: A description paragraph.",
                          "|contents.txt|A table of contents - Entry 1 - Entry 2 - Entry 3",
                          "|foo.z5|Foo: An Art Project Release 1 / Serial number 000000", "|x&all.zip|"}));
    QCOMPARE(rowsOf("/if-archive/games/old/older"),
             QStringList({"|game1-pre|Triple-depth file reference."}));
    const QStringList games = rowsOf("/if-archive/games");
    QVERIFY2(games.contains("|game1|Game number 1.") && games.contains("|bothgames|")
                 && !games.filter("|old|").size(),
             qPrintable(games.join(u'\n')));
    // The emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units in a QString,
    // which a reader going unit by unit could split.
    const QStringList spaces = rowsOf("/if-archive/space dir");
    QVERIFY2(spaces.filter("|αβγδε|").size() == 1 && spaces.filter("|😀|").size() == 1, qPrintable(spaces.join(u'\n')));
}

void TestListingFormats::deliveredSamples_data()
{
    QTest::addColumn<QString>("source"); // a delivered source, or empty
    // Serves twice: as the name a delivered source must carry and as the path below data/ that is
    // imported. The description in the ls-lR row can only come from an index file beside the
    // listing, since the format's lines hold none.
    QTest::addColumn<QString>("importName");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("row"); // one of the path's rows, "date|name|description"
    // Checked by hand against the samples in data/.
    QTest::newRow("ls-lR") << "Taygeta/Forth" << "taygeta/ls-lR" << "ls-lR" << "ftp.taygeta.com/pub/Forth" << 53
                           << "/pub/Forth/Compilers/cross/Camel" << "1997-09-03|cam51-15.zip|Latest release for the 8051";
    QTest::newRow("aminet") << "Aminet" << "aminet/INDEX" << "aminet" << "aminet.net" << 11 << "/game/think"
                            << "|ThisArchiveNameIsLongerThanThirtyOneColumns.lha|A long name pushes the rest right";
    QTest::newRow("master-index") << "IF Archive" << "ifarchive/Master-Index" << "master-index" << "ifarchive.org"
                                  << 18 << "/if-archive/games" << "|game1|Game number 1.";
    QTest::newRow("cpan") << "" << "cpan/02packages.details.txt" << "cpan" << "www.cpan.org" << 5
                          << "/authors/id/D/DA/DATAMAN"
                          << "|Data-Sample-2.10.tar.gz|Data::Sample 2.10, Data::Sample::Reader 2.10, Data::Sample::Writer 2.09";
    QTest::newRow("files.bbs") << "" << "bbs/FILES.BBS" << "files.bbs" << "bbs.example.org/files" << 4 << "/files"
                               << "2010-12-15|bbsnews.zip|News of the board for December 2010, as the sysop wrote it.";
}

void TestListingFormats::deliveredSamples()
{
    QFETCH(QString, source);
    QFETCH(QString, importName);
    QFETCH(QString, routine);
    QFETCH(QString, address);
    QFETCH(int, files);
    QFETCH(QString, path);
    QFETCH(QString, row);
    if (!source.isEmpty()) {
        // The delivered source names the sample as this row does.
        const DeliveredSources delivered = deliveredSources();
        // The loop goes on after a match, so every delivered source of this name has to agree with
        // the row; a name that is not found at all fails with the error of reading the sources.
        bool found = false;
        for (const SourceRecord &r : delivered.records)
            if (r.sourceName == source) {
                found = true;
                QCOMPARE(r.importName, importName);
                QCOMPARE(r.importRoutine, routine);
                QCOMPARE(r.internetAddress, address);
            }
        QVERIFY2(found, qPrintable(delivered.error));
    }
    ListingFixture f;
    QVERIFY2(f.importFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../../data/") + importName, routine, address),
             qPrintable(f.cat->lastError()));
    QCOMPARE(f.odd, 0);
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(files));
    QStringList rows;
    if (const auto records = f.cat->filesOf(f.source, path))
        for (const FileRecord &r : *records)
            rows << dateKey(r.date) + u'|' + r.fileName + u'|' + r.description;
    QVERIFY2(rows.contains(row), qPrintable(rows.join(u'\n')));
}

TARNWICK_TEST_ON_EACH_BACKEND(TestListingFormats, QCoreApplication)
#include "tst_listingformats.moc"
