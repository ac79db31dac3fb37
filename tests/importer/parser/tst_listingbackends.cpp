/*
 * Imports the same listings once on each storage backend and compares the stored rows between the
 * passes. The ls-lR and master-index cases copy a sample folder and import its listing twice; the
 * others write two generated editions over one file. The table files' pass saves its rows under
 * the format's name in a member map, and the server's pass compares its own with them, so the map
 * has to be filled first or the case is skipped.
 */
#include "ListingFixture.h"

#include "tests/support/TestFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTest>

using namespace tarnwick;
using tarnwick::testing::Backend;
using tarnwick::testing::ListingFixture;
using tarnwick::testing::living;

namespace {

// Two editions of a listing in each format, with the shapes that differ
// from one another: names with blanks and Unicode, descriptions, odd lines.
QByteArray edition(const QString &format, int edition)
{
    QString out;
    // The second edition repeats the first 300 entries and adds 20, so one import both finds rows
    // again and makes new ones.
    const int files = edition == 1 ? 300 : 320;
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("file %1 ü%2.zip").arg(i).arg(i % 7);
        const QString dir = QStringLiteral("dir%1/sub ä%2").arg(i % 5).arg(i % 3);
        // Aminet fields are split at blanks, so blanks in the name become underscores and the
        // directory is cut at its first blank: "dir1/sub ä1" gives "dir1/sub".
        if (format == u"aminet")
            out += QStringLiteral("%1 %2 %3K %4 Description %5\n")
                       .arg(QString(name).replace(u' ', u'_').leftJustified(30), dir.section(u' ', 0, 0))
                       .arg(i)
                       .arg(edition * 3 + i % 9)
                       .arg(i);
        else if (format == u"cpan")
            out += QStringLiteral("Pkg::N%1 %2 A/AU/AUTHOR%3/Dist-%4.tar.gz\n").arg(i).arg(edition).arg(i % 11).arg(i / 3);
        else if (format == u"files.bbs")
            out += i % 2 ? QStringLiteral("F%1.ZIP  Description %1\n  more ü\n").arg(i)
                         : QStringLiteral("f%1.zip  12/15/2010 06:34 PM  %1 Bytes\n    dated %1\n").arg(i);
        // Six odd lines in the first edition and seven in the second, the last at i = 300, keep
        // f.odd above zero.
        if (i % 50 == 0)
            out += QStringLiteral("an odd line <html>\n");
    }
    return out.toUtf8();
}

} // namespace

// The same listings imported on the table files and on the server give the
// same rows, row by row: the table files' pass keeps its rows for the
// server's pass to compare with.
class TestListingBackends : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void sameRows_data();
    void sameRows();

private:
    QMap<QString, QStringList> tableFilesRows_;
};

void TestListingBackends::sameRows_data()
{
    QTest::addColumn<QString>("format");
    for (const char *format : {"ls-lR", "master-index", "aminet", "cpan", "files.bbs"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestListingBackends::sameRows()
{
    QFETCH(QString, format);
    ListingFixture f;
    const QString folder = f.dir.filePath("cica/listing");
    QString listing = folder + "/index";
    if (format == u"ls-lR" || format == u"master-index") {
        const QString sample = format == u"ls-lR" ? "taygeta" : "ifarchive";
        // The whole folder is copied with its subfolders, since the import also reads description
        // files that lie beside a listing.
        QDirIterator it(living(sample), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY(testing::writeFile(folder + u'/' + QDir(living(sample)).relativeFilePath(path), testing::readAll(path)));
        }
        listing = folder + (format == u"ls-lR" ? "/ls-lR" : "/Master-Index");
        QFile file(listing);
        // ReadWrite keeps the content, where WriteOnly alone would empty the file, and the time
        // can be set only while the file is open. A fixed time keeps the years given to "HH:MM"
        // dates from depending on the day of the run.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 31), QTime(12, 0)), QFileDevice::FileModificationTime));
        file.close();
        // A second edition: the same listing imported again.
        QVERIFY2(f.importFile(listing, format, "archive.example.org/pub"), qPrintable(f.cat->lastError()));
        QVERIFY2(f.importFile(listing, format, "archive.example.org/pub"), qPrintable(f.cat->lastError()));
    } else {
        for (int e : {1, 2}) {
            QVERIFY(testing::writeFile(listing, edition(format, e)));
            QVERIFY2(f.importFile(listing, format, "archive.example.org/pub"), qPrintable(f.cat->lastError()));
            QVERIFY(f.odd > 0);
        }
    }
    bool complete = false;
    // In a file's row the fourth field is 0 when it was first stored and 1 when a second edition
    // found it again, which the pattern below looks for.
    const QStringList rows = f.categories() + f.files({}, &complete);
    QVERIFY(complete);
    QVERIFY(rows.size() > 20);
    // Some rows found again by the second edition, some new in it.
    QVERIFY(!rows.filter(QRegularExpression("\\|1\\|[^|]*$")).isEmpty());
    if (tarnwick::testing::currentBackend() == Backend::TableFiles) {
        tableFilesRows_.insert(format, rows);
        return;
    }
    if (!tableFilesRows_.contains(format))
        QSKIP("the table files' pass did not run in this program");
    // Nothing changes the map from here on, so the reference holds. Comparing the sizes first
    // keeps expected[i] in range, as QCOMPARE returns on a mismatch.
    const QStringList &expected = tableFilesRows_[format];
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], expected[i]);
}

TARNWICK_TEST_ON_EACH_BACKEND(TestListingBackends, QCoreApplication)
#include "tst_listingbackends.moc"
