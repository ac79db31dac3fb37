/*
 * Imports ls-lR listings, in which a line ending in a colon opens a directory's block and the
 * lines below it are its entries, and checks the rows that reach the catalogue. Cases of a few
 * lines hand them to import(), with a listing time where dates depend on it. The two that need a
 * folder write it, set the listing's modification time and call importFile(), which also picks up
 * descriptions from index files in the listed directories. The listing time matters because
 * entries dated "HH:MM" carry no year and get theirs from it.
 */
#include "ListingFixture.h"

#include "importer/IndexParser.h"
#include "tests/support/TestFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace tarnwick;
using tarnwick::testing::ListingFixture;
using tarnwick::testing::living;

namespace {

const QString routine = QStringLiteral("ls-lR");
// The listing time for the HH:MM shapes. "Mar 11 01:00" is 19 hours ahead of it and still gets
// 2026; "Mar 12 01:00" is 43 hours ahead and falls back to 2025. "Feb 29" gets 2024, as neither
// 2026 nor 2025 has that day.
const QDateTime march2026(QDate(2026, 3, 10), QTime(6, 0));

} // namespace

class TestLsLr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void routineNames_data();
    void routineNames();
    void shapes_data();
    void shapes();
    void editionsKeepTheirKeys_data();
    void editionsKeepTheirKeys();
    void notAListing_data();
    void notAListing();
    void descriptionsBesideTheListing();
    void livingSample();
};

void TestLsLr::routineNames_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("files"); // of the ls-lR lines below
    // Under "1" both lines of the test below make a file; under ls-lR the first, ".:", only opens
    // a block, which leaves one.
    QTest::newRow("1") << "1" << true << 2;
    QTest::newRow("6") << "6" << true << 0;
    for (const char *name : {"ls-lR", "LS-LR", "ls-lr"})
        QTest::newRow(name) << QString::fromLatin1(name) << true << 1;
    for (const char *name : {"Aminet", "MASTER-INDEX", "cpan", "Files.BBS"})
        QTest::newRow(name) << QString::fromLatin1(name) << true << 0;
    // A name has to match whole: only the case of letters is free, while blanks, a leading zero or
    // a suffix make it unknown.
    for (const char *name : {"7", "0", "01", "", "ls-lR ", " ls-lR", "lslr", "ls", "files", "files.bbs.gz"})
        QTest::newRow(qPrintable(QStringLiteral("not [%1]").arg(QString::fromLatin1(name))))
            << QString::fromLatin1(name) << false << 0;
}

void TestLsLr::routineNames()
{
    QFETCH(QString, routine);
    QFETCH(bool, known);
    QFETCH(int, files);
    QCOMPARE(IndexParser::isKnownRoutine(routine), known);
    ListingFixture f;
    // The result is left unread, because a known routine may refuse these lines too; only the
    // reason for stopping tells it from an unknown one.
    f.import({".:", "-rw-r--r--  1 ftp net  10 Nov 12  1997 a.txt"}, routine);
    QCOMPARE(f.stop == IndexImport::Stop::UnknownRoutine, !known);
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(files));
}

void TestLsLr::shapes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("odd");

    // The "." block is the root, with category "/" and, as the address has no path, an empty path.
    // "Applications" becomes a category through its own block and not through its drwx line;
    // "Empty" has a block without files and makes none. Directory lines and totals aren't odd.
    QTest::newRow("blocks, directories only through their own blocks")
        << QString("ftp.taygeta.com")
        << QStringList{".:", "total 308", "-rw-r--r--    1 ftp      net           882 Nov 12  1997 00Index",
                       "drwxr-xr-x   10 ftp      net          4096 Jun  8  2012 Applications",
                       "drwxr-xr-x    2 ftp      net          4096 Jun  8  2012 Empty",
                       "", "./Applications:", "total 1460",
                       "-r--r--r--    1 ftp      net         22655 Mar 16  1997 01234th.f", "",
                       "./Empty:", "total 0", ""}
        << QStringList{"/||", "Applications|/Applications|"}
        << QStringList{"|1997-11-12|00Index|0|", "/Applications|1997-03-16|01234th.f|0|"} << 0;
    // Entries before any header belong to the root. A header may lack "./", and the slash that
    // ends the address isn't doubled.
    QTest::newRow("root from the address, first block without a header")
        << QString("ftp.taygeta.com/pub/Forth/")
        << QStringList{"-rw-r--r--  1 ftp net  882 Nov 12  1997 top.txt", "", "Applications/Sub:",
                       "-rw-r--r--  1 ftp net  1 Nov 12  1997 deep.txt"}
        << QStringList{"/|/pub/Forth|", "Applications/Sub|/pub/Forth/Applications/Sub|"}
        << QStringList{"/pub/Forth|1997-11-12|top.txt|0|", "/pub/Forth/Applications/Sub|1997-11-12|deep.txt|0|"}
        << 0;
    // A header that starts with a slash is taken as a full path, so the address's "/root" isn't
    // put before it.
    QTest::newRow("absolute directory names stay as they are")
        << QString("host/root")
        << QStringList{"/pub/demos:", "-rw-r--r--  1 ftp net  1 Nov 12  1997 d.zip"}
        << QStringList{"/pub/demos|/pub/demos|"} << QStringList{"/pub/demos|1997-11-12|d.zip|0|"} << 0;
    // The mode's first letter decides: lines starting with l, c, s or p are skipped without
    // counting as odd. In the last line it is "-", so the arrow is part of the file's name.
    QTest::newRow("links, devices, sockets and pipes are skipped")
        << QString()
        << QStringList{"./d:", "lrwxrwxrwx    1 root     root            9 Sep 21  2005 compilers -> Compilers",
                       "crw-rw-rw-    1 root     root       1,   3 Jan  1  2000 null",
                       "srwxr-xr-x    1 root     root            0 Jan  1  2000 sock",
                       "prw-r--r--    1 root     root            0 Jan  1  2000 fifo",
                       "-rw-r--r--    1 ftp      net             5 Jan  1  2000 arrow -> not a link"}
        << QStringList{"d|/d|"} << QStringList{"/d|2000-01-01|arrow -> not a link|0|"} << 0;
    // One blank parts the date from the name and any more belong to the name: three blanks after
    // 1997 leave two in front of "leading blanks". A blank at the end is kept as well, so lines
    // must not be trimmed.
    QTest::newRow("no group column, ACL and attribute marks, odd names")
        << QString()
        << QStringList{"./x:", "-rw-r--r--  1 ftp      12 Nov 12  1997 no group.txt",
                       "-rw-r--r--+ 1 ftp net  12 Nov 12  1997 acl.txt",
                       "-rw-r--r--@ 1 ftp net  12 Nov 12  1997 ünïcødé ファイル.txt",
                       "-rw-r--r--. 1 ftp net  12 Nov 12  1997   leading blanks",
                       "-rw-r--r--  1 ftp net  12 Nov 12  1997 trailing blank "}
        << QStringList{"x|/x|"}
        << QStringList{"/x|1997-11-12|  leading blanks|0|", "/x|1997-11-12|acl.txt|0|",
                       "/x|1997-11-12|no group.txt|0|", "/x|1997-11-12|trailing blank |0|",
                       "/x|1997-11-12|ünïcødé ファイル.txt|0|"}
        << 0;
    // The listing is of 10 March 2026, 06:00.
    QTest::newRow("HH:MM takes the latest year not after the listing")
        << QString()
        << QStringList{"./t:", "-rw-r--r--  1 ftp net  1 Sep 25 04:44 last-autumn",
                       "-rw-r--r--  1 ftp net  1 Mar 10 23:59 same-day",
                       "-rw-r--r--  1 ftp net  1 Mar 11 01:00 host-ahead",
                       "-rw-r--r--  1 ftp net  1 Mar 12 01:00 two-days-ahead",
                       "-rw-r--r--  1 ftp net  1 Feb 29 1:00 leap"}
        << QStringList{"t|/t|"}
        << QStringList{"/t|2024-02-29|leap|0|", "/t|2025-03-12|two-days-ahead|0|",
                       "/t|2025-09-25|last-autumn|0|", "/t|2026-03-10|same-day|0|",
                       "/t|2026-03-11|host-ahead|0|"}
        << 0;
    // Seven lines count: "<html>", an unknown month, a missing name, 30 February, a mode with a
    // "q", "total" without a number and an indented line. The block stays open after "<html>", as
    // the good entry still lands in /o.
    QTest::newRow("odd lines are skipped and counted")
        << QString()
        << QStringList{"./o:", "<html>", "-rw-r--r--  1 ftp net  1 Sep 25  2001 good",
                       "-rw-r--r--  1 ftp net  1 Foo 25  2001 bad-month",
                       "-rw-r--r--  1 ftp net  1 Sep 25  2001", "-rw-r--r--  1 ftp net  1 Feb 30  2001 bad-day",
                       "-rwxr-xr-q  1 ftp net  1 Sep 25  2001 bad-mode", "total", "   indented"}
        << QStringList{"o|/o|"} << QStringList{"/o|2001-09-25|good|0|"} << 7;
}

void TestLsLr::shapes()
{
    QFETCH(QString, address);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, files);
    QFETCH(int, odd);

    // Line by line too: a step's end must not lose a block's state.
    for (int perStep : {100, 1}) {
        ListingFixture g;
        QVERIFY2(g.import(lines, routine, address, march2026, perStep), qPrintable(g.cat->lastError()));
        QCOMPARE(g.categories(), categories);
        bool complete = false;
        QCOMPARE(g.files(ListingFixture::pathsOf(files), &complete), files);
        QVERIFY(complete);
        QCOMPARE(g.odd, qint64(odd));
    }
}

void TestLsLr::editionsKeepTheirKeys_data()
{
    QTest::addColumn<QDateTime>("firstTime");
    QTest::addColumn<QString>("firstDate");
    QTest::addColumn<QDateTime>("secondTime");
    QTest::addColumn<QString>("secondDate");

    // ls prints a year in place of the time once a file is about half a year old. "Sep 25 04:44"
    // read on 25 September 2026 and "Sep 25  2026" are the same day, so the file has to be found
    // again.
    QTest::newRow("time, then year half a year later")
        << QDateTime(QDate(2026, 9, 25), QTime(5, 0)) << "Sep 25 04:44"
        << QDateTime(QDate(2027, 4, 1), QTime(5, 0)) << "Sep 25  2026";
    // On 1 February 2027 the next 30 November is still ahead, so both editions give 2026.
    QTest::newRow("time in both, across a new year")
        << QDateTime(QDate(2026, 12, 1), QTime(5, 0)) << "Nov 30 10:00"
        << QDateTime(QDate(2027, 2, 1), QTime(5, 0)) << "Nov 30 10:00";
    // The reverse: on 1 January 2027 "Sep 25 04:44" must go back to 2026 to meet the date stored
    // first.
    QTest::newRow("year, then time (a clock set back)")
        << QDateTime(QDate(2027, 4, 1), QTime(5, 0)) << "Sep 25  2026"
        << QDateTime(QDate(2027, 1, 1), QTime(5, 0)) << "Sep 25 04:44";
}

void TestLsLr::editionsKeepTheirKeys()
{
    QFETCH(QDateTime, firstTime);
    QFETCH(QString, firstDate);
    QFETCH(QDateTime, secondTime);
    QFETCH(QString, secondDate);

    ListingFixture f;
    const QString entry = QStringLiteral("-rw-r--r--  1 ftp net  1 %1 kept.zip");
    QVERIFY(f.import({"./a:", entry.arg(firstDate)}, routine, {}, firstTime));
    QVERIFY(f.import({"./a:", entry.arg(secondDate), "-rw-r--r--  1 ftp net  1 Jan  1  2027 new.zip"}, routine,
                     {}, secondTime));
    bool complete = false;
    const QStringList rows = f.files({"/a"}, &complete);
    QVERIFY(complete);
    // Two rows mean that kept.zip wasn't stored a second time; its count of 1 and the 0 of new.zip
    // then tell found from new.
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows.filter("|kept.zip|1|").size() == 1, qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.filter("|new.zip|0|").size() == 1, qPrintable(rows.join(u'\n')));
}

void TestLsLr::notAListing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("an HTML error page")
        << QStringList{"<!DOCTYPE html>", "<html><head><title>404 Not Found</title></head>",
                       "<body>Not Found:</body></html>"};
    QTest::newRow("an Aminet index")
        << QStringList{"| Aminet index", "AB.lha                         biz/dbase   31K 999 Nice address book"};
    // Headers and totals are well formed, but without one entry the text still isn't taken as a
    // listing.
    QTest::newRow("headers and totals only") << QStringList{".:", "total 0", "", "./a:", "total 0"};
    QTest::newRow("empty") << QStringList{};
}

void TestLsLr::notAListing()
{
    QFETCH(QStringList, lines);
    ListingFixture f;
    QVERIFY(!f.import(lines, routine, {}, march2026));
    QCOMPARE(f.stop, IndexImport::Stop::NotTheFormat);
    QCOMPARE(f.problem, routine);
    QCOMPARE(f.shaped, 0);
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(0));
    QCOMPARE(f.categories(), QStringList());
}

void TestLsLr::descriptionsBesideTheListing()
{
    ListingFixture f;
    const QString folder = f.dir.filePath("cica/archive");
    QVERIFY(testing::writeFile(folder + "/ls-lR",
                               ".:\n-rw-r--r--  1 ftp net  1 Sep 25 04:44 top.zip\n\n"
                               "./A:\n-rw-r--r--  1 ftp net  1 Jan  1  2001 a1.zip\n"
                               "-rw-r--r--  1 ftp net  1 Jan  1  2001 a2.zip\n"
                               "-rw-r--r--  1 ftp net  1 Jan  1  2001 a3.zip\n\n"
                               "./B/C:\n-rw-r--r--  1 ftp net  1 Jan  1  2001 c.zip\n\n"
                               "./D:\n-rw-r--r--  1 ftp net  1 Jan  1  2001 d.zip\n\n"
                               "./../outside:\n-rw-r--r--  1 ftp net  1 Jan  1  2001 o.zip\n"));
    // Beside the listing's folder, which a listing's directory never reaches.
    QVERIFY(testing::writeFile(f.dir.filePath("cica/outside/00Index"), "o.zip - not to be read\n"));
    QVERIFY(testing::writeFile(folder + "/00Index", "top.zip  - the top one\n"));
    // Only "name - text" lines count as entries. An indented line is added to the entry above, but
    // the line of blanks ends a1.zip, so the stray line isn't added; "not an entry" ends a2.zip in
    // the same way. The "\r" after "two" is dropped, and a3.zip, not named here, stays without a
    // description.
    QVERIFY(testing::writeFile(folder + "/A/00Index",
                               "Last updated 11/12/97\n\na1.zip   - first line\n            and its continuation\n"
                               "\t\t  \n a stray indented line\na2.zip - two\r\nnot an entry\n  no continuation\n"));
    QVERIFY(testing::writeFile(folder + "/B/C/00index.txt", "c.zip - from 00index.txt\n"));
    QVERIFY(testing::writeFile(folder + "/D/Index", "d.zip - from Index\n"));
    // The listing's own time dates its "HH:MM" entries.
    QFile listing(folder + "/ls-lR");
    QVERIFY(listing.open(QIODevice::ReadWrite));
    // With 5 January 2027 as the listing's time, "Sep 25 04:44" becomes 2026-09-25.
    QVERIFY(listing.setFileTime(QDateTime(QDate(2027, 1, 5), QTime(3, 0)), QFileDevice::FileModificationTime));
    listing.close();

    QVERIFY2(f.importFile(folder + "/ls-lR", routine, "ftp.example.org/pub"), qPrintable(f.cat->lastError()));
    bool complete = false;
    // o.zip keeps ".." in its path as the listing wrote it, and its empty description shows that
    // the index file outside the folder wasn't read.
    QCOMPARE(f.files({}, &complete),
             QStringList({"/pub|2026-09-25|top.zip|0|the top one", "/pub/../outside|2001-01-01|o.zip|0|",
                          "/pub/A|2001-01-01|a1.zip|0|first line and its continuation",
                          "/pub/A|2001-01-01|a2.zip|0|two", "/pub/A|2001-01-01|a3.zip|0|",
                          "/pub/B/C|2001-01-01|c.zip|0|from 00index.txt", "/pub/D|2001-01-01|d.zip|0|from Index"}));
    QVERIFY(complete);
}

void TestLsLr::livingSample()
{
    ListingFixture f;
    // A copy, so that the listing's time is known: git leaves it to the checkout.
    const QString folder = f.dir.filePath("cica/taygeta");
    const QDir from(living("taygeta"));
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The relative path keeps each index file in the folder of the directory it describes,
        // where the import looks for it.
        QVERIFY(testing::writeFile(folder + u'/' + from.relativeFilePath(path), testing::readAll(path)));
    }
    QFile listing(folder + "/ls-lR");
    QVERIFY(listing.open(QIODevice::ReadWrite));
    QVERIFY(listing.setFileTime(QDateTime(QDate(2026, 12, 31), QTime(12, 0)), QFileDevice::FileModificationTime));
    listing.close();

    QVERIFY2(f.importFile(folder + "/ls-lR", routine, "ftp.taygeta.com/pub/Forth"), qPrintable(f.cat->lastError()));
    // Checked by hand against the listing: 2,512 regular files, the links and
    // directory lines skipped, nothing odd.
    QCOMPARE(f.cat->fileCount(), std::optional<qint64>(2512));
    QCOMPARE(f.odd, 0);
    const QStringList categories = f.categories();
    QVERIFY(categories.contains("/|/pub/Forth|"));
    QVERIFY(categories.contains("Applications/4th-old|/pub/Forth/Applications/4th-old|"));
    QVERIFY(categories.contains("Compilers/cross/Camel|/pub/Forth/Compilers/cross/Camel|"));
    // A block of directories alone makes no category.
    QVERIFY(!categories.contains("Compilers|/pub/Forth/Compilers|"));

    const auto rowsOf = [&](const QString &path) {
        QStringList rows;
        if (const auto records = f.cat->filesOf(f.source, path))
            for (const FileRecord &r : *records)
                rows << dateKey(r.date) + u'|' + r.fileName + u'|' + r.description;
        return rows;
    };
    const QStringList camel = rowsOf("/pub/Forth/Compilers/cross/Camel");
    // Date and name come from the listing, the description from an index file in the copied
    // folder.
    QVERIFY2(camel.contains("1996-08-23|cam09-10.zip|ALPHA TEST version of CamelForth/09, an ANSI Standard Forth "
                            "for the Motorola 6809 microprocessor"),
             qPrintable(camel.join(u'\n')));
    // The root's block lists the listing file itself and its 00Index, which are stored like other
    // files, here without descriptions.
    const QStringList top = rowsOf("/pub/Forth");
    QVERIFY2(top.contains("2026-09-25|ls-lR|"), qPrintable(top.join(u'\n')));
    QVERIFY2(top.contains("1997-11-12|00Index|"), qPrintable(top.join(u'\n')));
}

// The class with Q_OBJECT stands in a .cpp, so its moc output has to be included here, after the
// class is complete.
TARNWICK_TEST_ON_EACH_BACKEND(TestLsLr, QCoreApplication)
#include "tst_lslr.moc"
