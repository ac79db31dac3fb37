/*
 * Runs one small listing per format through the import window and compares the closing boxes and
 * the stored rows with what the table expects. Each table row carries a Listing, which holds both
 * the input (routine, address, index text) and the expected outcome. The two box builders supply
 * the texts for a listing with no fitting line and for one with a few odd lines.
 */
#include "ImportFormFixture.h"

#include <QPushButton>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Expected rows are joined with '|': a category is name|path, a file is path|name|description. An
// aborted import expects both lists empty.
struct Listing {
    QString routine;
    QString address;
    QByteArray index;
    QList<Box> boxes;
    QStringList categories;
    QStringList files; // of the categories' paths
};

Box notTheFormat(const QString &format)
{
    return stopBox("ERROR", "The index file '%index' is not a listing of the " + format
                                + " format: none of its lines has that format's shape. Check the source's Import "
                                  "Name and Import Routine #.");
}

// The arg calls bind to the literal alone, so success.text is never searched for markers.
Box skipped(int lines, const QString &format)
{
    return informationBox("Import", success.text + QStringLiteral("\n\n%1 of the index file's lines had no shape "
                                                                  "of the %2 format and were skipped.")
                                                       .arg(lines)
                                                       .arg(format));
}

const QByteArray html = "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                        "<body><h1>Not Found:</h1></body></html>\n";

} // namespace

// QFETCH and addColumn need the type registered, and the macro has to stand at global scope.
Q_DECLARE_METATYPE(Listing)

// Today's listings through the real import form: its question, window,
// closing boxes and SOURCE.DB stamp as for the early indexes.
class ImportListingsTest : public QObject {
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
};

void ImportListingsTest::runs_data()
{
    QTest::addColumn<Listing>("c");
    const QByteArray lsLr = ".:\ntotal 2\n-rw-r--r--  1 ftp net  882 Nov 12  1997 00Index\n"
                            "drwxr-xr-x  2 ftp net 4096 Jun  8  2012 Apps\n\n./Apps:\ntotal 1\n"
                            "-r--r--r--  1 ftp net 22655 Mar 16  1997 my file.f\n";
    QTest::newRow("ls-lR, a root in the address")
        << Listing{"ls-lR", "ftp.taygeta.com/pub/Forth", lsLr, {success},
                   {"/|/pub/Forth", "Apps|/pub/Forth/Apps"},
                   {"/pub/Forth/Apps|my file.f|", "/pub/Forth|00Index|"}};
    // The address has no path here, so the root category's path is empty and its file row starts
    // with '|'. The two appended lines give the count of 2, and the upper-case routine name still
    // selects ls-lR.
    QTest::newRow("ls-lR, odd lines counted in the closing box")
        << Listing{"LS-LR", "ftp.taygeta.com", lsLr + "garbage\n<p>\n", {skipped(2, "ls-lR")},
                   {"/|", "Apps|/Apps"}, {"/Apps|my file.f|", "|00Index|"}};
    QTest::newRow("ls-lR, an HTML page") << Listing{"ls-lR", "ftp.taygeta.com", html, {notTheFormat("ls-lR"), aborted}, {}, {}};
    QTest::newRow("aminet")
        << Listing{"Aminet", "aminet.net",
                   "| Aminet index\nAB.lha                         biz/dbase   31K 999 Nice address book program\n",
                   {success}, {"biz/dbase|/biz/dbase"}, {"/biz/dbase|AB.lha|Nice address book program"}};
    QTest::newRow("aminet, an ls-lR listing") << Listing{"aminet", "aminet.net", lsLr, {notTheFormat("aminet"), aborted}, {}, {}};
    QTest::newRow("master-index")
        << Listing{"master-index", "ifarchive.org", "# if-archive/games:\n\n## game1.z5\ntuid: x\n\n*Game* one.\n",
                   {success}, {"if-archive/games|/if-archive/games"}, {"/if-archive/games|game1.z5|Game one."}};
    // Only "nonsense" counts as skipped; the "File: x" header and the blank line do not.
    QTest::newRow("cpan, odd lines")
        << Listing{"cpan", "www.cpan.org", "File: x\n\nA::B 1 A/AU/AUTHOR/A-1.tar.gz\nnonsense\n", {skipped(1, "cpan")},
                   {"A/AU/AUTHOR|/authors/id/A/AU/AUTHOR"}, {"/authors/id/A/AU/AUTHOR|A-1.tar.gz|A::B 1"}};
    QTest::newRow("cpan, an HTML page") << Listing{"cpan", "www.cpan.org", html, {notTheFormat("cpan"), aborted}, {}, {}};
    QTest::newRow("files.bbs")
        << Listing{"files.bbs", "bbs.example.org/files/games", "DOOM.ZIP  The game\n  of the year\n", {success},
                   {"games|/files/games"}, {"/files/games|DOOM.ZIP|The game of the year"}};
    // The index itself is a good ls-lR listing, so the routine name alone causes the stop.
    QTest::newRow("an unknown format name")
        << Listing{"ls-lR.gz", "ftp.taygeta.com", lsLr,
                   {stopBox("Fatal Error", "The Import Routine number is undefined or illegal."), aborted}, {}, {}};
}

void ImportListingsTest::runs()
{
    QFETCH(Listing, c);
    Fixture f;
    QVERIFY(f.setUp(c.routine));
    QVERIFY(f.setAddress(c.address));
    QVERIFY(f.writeSettings());
    QVERIFY(f.writeIndex(c.index));
    f.expect(c.boxes);
    ImportForm form(f.runtime, f.config);
    QVERIFY(f.run(form));
    f.rt.dialogs.verifyDone();
    // The stamp is checked for aborted imports as well as successful ones.
    f.verifyStamped();
    QCOMPARE(f.categories(), c.categories);
    QStringList paths;
    // Field 1 is the path: "Apps|/pub/Forth/Apps" gives "/pub/Forth/Apps".
    for (const QString &row : c.categories)
        paths << row.section(u'|', 1, 1);
    QStringList files = c.files;
    // Sorting compares whole rows, and '/' comes before '|', so files in /pub/Forth/Apps precede
    // those in /pub/Forth.
    files.sort();
    QCOMPARE(f.files(paths), files);
    // The total also catches files stored under a path that no expected category names, which the
    // comparison by path would miss.
    QCOMPARE(f.fileCount(), qint64(c.files.size()));
}

QTEST_MAIN(ImportListingsTest)
#include "tst_importlistings.moc"
