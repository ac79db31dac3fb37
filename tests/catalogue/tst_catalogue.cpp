#include "CatalogueFolder.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/TransferLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
using Fixture = CatalogueFolder;
using Mark = FileTable::Mark;
} // namespace

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void aliasesResolveWithoutRegardToCase_data();
    void aliasesResolveWithoutRegardToCase();
    void aliasesFindExistingFileOfOtherCase();

    void deliveredCatalogueHasItsSourcesAndSamples();
    void deliveryNeverOverwritesAnExistingSourceTable();

    void openReportsWhatIsWrong_data();
    void openReportsWhatIsWrong();
    void openReportsALockedTable();

    void sourceNamesAreStoredAndFoundExactly_data();
    void sourceNamesAreStoredAndFoundExactly();

    void emptyingLeavesSourceTableUnchanged();
    void cleanCommitsTheFilesBeforeTheirCategories_data();
    void cleanCommitsTheFilesBeforeTheirCategories();


    void transferLogLineFormat();
    void transferLogKeepsEarlierVisits();
    void transferLogReadBack_data();
    void transferLogReadBack();
};

void CatalogueTest::aliasesResolveWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder
    // The test puts no files in the folders, so these rows show the default spelling: a name
    // without an extension is uppercased and gets .DB (source becomes SOURCE.DB), while a name
    // with one keeps its case (ctgry.db).
    QTest::newRow("cica source") << ":cica:source" << "cica/SOURCE.DB";
    QTest::newRow("Cica with backslash") << ":Cica:\\source" << "cica/SOURCE.DB";
    QTest::newRow("CICA ctgry.db") << ":CICA:ctgry.db" << "cica/ctgry.db";
    QTest::newRow("PRIV tarnset") << ":PRIV:tarnset" << "priv/TARNSET.DB";
    QTest::newRow("priv log") << ":priv:get_cica.txt" << "priv/get_cica.txt";
    // A name with an unknown alias, or with none, resolves to an empty string rather than to some
    // path.
    QTest::newRow("unknown alias") << ":work:source" << "";
    QTest::newRow("no alias") << "source" << "";
}

void CatalogueTest::aliasesResolveWithoutRegardToCase()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const Aliases aliases(dir.filePath("cica"), dir.filePath("priv"));
    // The empty case needs its own branch, because dir.filePath("") would return the folder
    // itself.
    QCOMPARE(aliases.resolve(name), expected.isEmpty() ? QString() : dir.filePath(expected));
}

void CatalogueTest::aliasesFindExistingFileOfOtherCase()
{
    Fixture fx;
    // Files.db matches neither the requested FILES nor the default FILES.DB, so on a
    // case-sensitive file system only a look at the folder's real entries can give this path.
    QVERIFY(writeFile(fx.aliases.cica() + "/Files.db", "x"));
    QCOMPARE(fx.aliases.resolve(":cica:FILES"), fx.aliases.cica() + "/Files.db");
    QCOMPARE(fx.aliases.directory(":CiCa:"), fx.aliases.cica());
    QCOMPARE(fx.aliases.settingsFile(), fx.aliases.priv() + "/tarnset.ini");
}

void CatalogueTest::deliveredCatalogueHasItsSourcesAndSamples()
{
    OpenCatalogue fx;
    QVERIFY(fx.open({Table::Source, Table::Category, Table::Files}));
    const auto sources = SourceTable(fx.cat).all();
    QVERIFY(sources);
    QVERIFY(sources->size() >= 3);
    QStringList routines;
    for (const SourceRecord &s : *sources) {
        QVERIFY(!s.sourceName.isEmpty());
        QVERIFY(!s.sourceDescription.isEmpty());
        QVERIFY(!s.internetAddress.isEmpty());
        QVERIFY(!s.importName.isEmpty());
        QVERIFY(s.importInterleave > 0);
        routines << s.importRoutine;
        // Only routines 1 and 2 must have their import file in the folder; sources with another
        // routine pass without one.
        if (s.importRoutine == "1" || s.importRoutine == "2")
            QVERIFY2(QFile::exists(fx.aliases.filePath(":cica:", s.importName)),
                     qPrintable(s.importName));
    }
    QVERIFY(routines.contains("1"));
    QVERIFY(routines.contains("2"));
    // A later listing of the first archive waits beside its index file.
    QVERIFY(QFile::exists(fx.aliases.filePath(":cica:", "cicaindx-jan96.txt")));
    // A failed count becomes -1, so it can't pass for an empty table.
    QCOMPARE(FileTable(fx.cat).count().value_or(-1), 0);
}

void CatalogueTest::deliveryNeverOverwritesAnExistingSourceTable()
{
    Fixture fx;
    const QByteArray junk("this is no database, but it is the user's file");
    QVERIFY(writeFile(fx.aliases.cica() + "/SOURCE.DB", junk));
    QVERIFY(fx.deliver());
    QCOMPARE(readAll(fx.aliases.cica() + "/SOURCE.DB"), junk);
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(!cat.open(Table::Source));
    QCOMPARE(readAll(fx.aliases.cica() + "/SOURCE.DB"), junk);
}

void CatalogueTest::openReportsWhatIsWrong_data()
{
    QTest::addColumn<QByteArray>("content"); // "" = no file, "dir" = a directory
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray() << "does not exist";
    QTest::newRow("directory") << QByteArray("dir") << "is a folder, not a regular file";
    QTest::newRow("not a database") << QByteArray(4096, 'x') << "not a database";
    QTest::newRow("empty file") << QByteArray("empty") << "holds no valid FILES table";
}

void CatalogueTest::openReportsWhatIsWrong()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    Fixture fx;
    const QString path = fx.aliases.cica() + "/FILES.DB";
    if (content == "dir")
        QDir().mkpath(path);
    else if (content == "empty")
        QVERIFY(writeFile(path, {}));
    else if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(!cat.open(Table::Files));
    QVERIFY2(cat.lastError().startsWith(path), qPrintable(cat.lastError()));
    QVERIFY2(cat.lastError().contains(problem), qPrintable(cat.lastError()));
    QVERIFY(!cat.isOpen(Table::Files));
    if (!content.isEmpty() && content != "dir" && content != "empty")
        QCOMPARE(readAll(path), content);
}

void CatalogueTest::openReportsALockedTable()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Database other;
    QVERIFY(other.open(fx.aliases.cica() + "/CTGRY.DB", SQLITE_OPEN_READWRITE));
    // CTGRY.DB is in WAL mode: another program's write transaction keeps no
    // one from reading; only a program that locks the file whole does.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    {
        TableFilesCatalogue reader(fx.aliases);
        QVERIFY2(reader.open(Table::Category), qPrintable(reader.lastError()));
    }
    QVERIFY(other.exec("COMMIT"));
    QVERIFY(other.exec("PRAGMA locking_mode = EXCLUSIVE"));
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(!cat.open(Table::Category));
    QVERIFY2(cat.lastError().contains("locked"), qPrintable(cat.lastError()));
    other.close(); // an exclusive lock lasts as long as the connection
    QVERIFY2(cat.open(Table::Category), qPrintable(cat.lastError()));
}

void CatalogueTest::sourceNamesAreStoredAndFoundExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("quotes") << "O'Brien \"FTP\"" << "It's \"quoted\"";
    QTest::newRow("comma and dots") << "a,b..c" << "one, two.. three";
    QTest::newRow("wildcards") << "100% *all* _x_" << "%_*?";
    // Trimming or folding blanks, on storing or on searching, would break this row, whose
    // description is nothing but blanks.
    QTest::newRow("blanks") << "  two  blanks " << "   ";
    QTest::newRow("non-ASCII") << "Zürich/Ærø" << "Größte Sammlung ñ";
}

void CatalogueTest::sourceNamesAreStoredAndFoundExactly()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    Fixture fx;
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(cat.create(Table::Source));
    QVERIFY(cat.open(Table::Source));
    SourceTable table(cat);
    QVERIFY(table.append(sourceRecord("decoy", "decoy description")));
    QVERIFY(table.append(sourceRecord(name, description)));
    const auto byName = table.findByName(name);
    QVERIFY(byName);
    QCOMPARE(byName->sourceName, name);
    QCOMPARE(byName->sourceDescription, description);
    const auto byDescription = table.findByDescription(description);
    QVERIFY(byDescription);
    QCOMPARE(byDescription->sourceName, name);
    QVERIFY(!table.findByName(name.left(name.size() - 1)));
}

void CatalogueTest::emptyingLeavesSourceTableUnchanged()
{
    OpenCatalogue fx;
    QVERIFY(fx.open({Table::Category, Table::Files}));
    // SOURCE.DB isn't among the tables opened here, so its bytes can be compared one for one.
    const QByteArray sourceBefore = readAll(fx.aliases.cica() + "/SOURCE.DB");
    QVERIFY(CategoryTable(fx.cat).put({"S", "C", "/p", ""}));
    FileTable files(fx.cat);
    QCOMPARE(files.markOrAdd(fileRecord("S", "/p", {}, "a")), Mark::Added);
    QVERIFY(CategoryTable(fx.cat).deleteAll());
    QVERIFY(files.deleteAll());
    QCOMPARE(files.count().value_or(-1), 0);
    QCOMPARE(readAll(fx.aliases.cica() + "/SOURCE.DB"), sourceBefore);
    // After emptying, the next import adds the file as new again.
    QCOMPARE(files.markOrAdd(fileRecord("S", "/p", {}, "a")), Mark::Added);
}

namespace {
// The table files in the order their commits reached them.
int noteCommit(void *order, sqlite3 *, const char *schema, int)
{
    static_cast<QStringList *>(order)->append(QString::fromUtf8(schema));
    return SQLITE_OK;
}
} // namespace

void CatalogueTest::cleanCommitsTheFilesBeforeTheirCategories_data()
{
    QTest::addColumn<bool>("categoriesFirst"); // the order the tables were opened in
    QTest::addColumn<bool>("all");
    QTest::newRow("categories opened first, one source") << true << false;
    QTest::newRow("categories opened first, every source") << true << true;
    QTest::newRow("files opened first, one source") << false << false;
}

// Each table file commits on its own: the files' first, so that a crash
// between the two commits never leaves files without their category.
void CatalogueTest::cleanCommitsTheFilesBeforeTheirCategories()
{
    QFETCH(bool, categoriesFirst);
    QFETCH(bool, all);
    OpenCatalogue fx;
    QVERIFY(fx.open(categoriesFirst ? std::initializer_list<Table>{Table::Category, Table::Files}
                                    : std::initializer_list<Table>{Table::Files, Table::Category}));
    FileTable files(fx.cat);
    for (const QString source : {"S", "T"}) {
        QVERIFY(CategoryTable(fx.cat).put({source, "C", "/p", ""}));
        QCOMPARE(files.markOrAdd(fileRecord(source, "/p", {}, "a")), Mark::Added);
    }
    QStringList order;
    sqlite3_wal_hook(fx.cat.database().handle(), &noteCommit, &order);
    QVERIFY2(all ? fx.cat.cleanAll() : fx.cat.cleanSource("S"), qPrintable(fx.cat.lastError()));
    QCOMPARE(order, QStringList({"files", "ctgry"}));
    QCOMPARE(files.count().value_or(-1), all ? 0 : 1);
    const auto left = CategoryTable(fx.cat).ofSource("T");
    QVERIFY(left);
    QCOMPARE(left->size(), all ? 0u : 1u);
    QVERIFY(CategoryTable(fx.cat).ofSource("S")->empty());
}

void CatalogueTest::transferLogLineFormat()
{
    QCOMPARE(transferLogLine("/ftp/pub/win3/util", "abc.zip", "A tool"),
             QByteArray("/ftp/pub/win3/util/abc.zip  A tool\r\n"));
    // Empty parts leave the separators standing: the slash, the two blanks and the line end are
    // still written.
    QCOMPARE(transferLogLine("/p", "", ""), QByteArray("/p/  \r\n"));
    // Quotes, blanks and semicolons go in without escaping, and the line is encoded as UTF-8.
    QCOMPARE(transferLogLine("/ü \"x\"", "a b;rm", "ß"),
             QString("/ü \"x\"/a b;rm  ß\r\n").toUtf8());
}

void CatalogueTest::transferLogKeepsEarlierVisits()
{
    Fixture fx;
    const QString path = fx.aliases.transferLogFile();
    // Each pass makes a new TransferLog and destroys it at the end, so the second open must append
    // to the file instead of truncating it.
    for (const char *name : {"one.zip", "two.zip"}) {
        TransferLog log(path);
        QVERIFY(log.open());
        QVERIFY(log.append("/p", name, "d"));
    }
    QCOMPARE(readAll(path), QByteArray("/p/one.zip  d\r\n/p/two.zip  d\r\n"));
    TransferLog nowhere(fx.dir.filePath("missing/dir/get_cica.txt"));
    // open() doesn't create missing folders, and append() after a failed open reports false.
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.append("/p", "x", "y"));
}

void CatalogueTest::transferLogReadBack_data()
{
    QTest::addColumn<QStringList>("added");    // "path|file|description|source|address", appended in turn
    QTest::addColumn<QByteArray>("typed");     // then written to the log by hand
    QTest::addColumn<bool>("rewritten");       // the typed text replaced the log
    QTest::addColumn<QStringList>("expected"); // "line|path|file|source|address"
    QTest::newRow("each line with its source")
        << QStringList{"/pub|a.zip|A|Garbo|ftp.garbo.fi", "/x y|b#c.zip|B|SimTel|http://simtel.net"} << QByteArray() << false
        << QStringList{"/pub/a.zip  A|/pub|a.zip|Garbo|ftp.garbo.fi", "/x y/b#c.zip  B|/x y|b#c.zip|SimTel|http://simtel.net"};
    QTest::newRow("a line added twice is there once")
        << QStringList{"/p|a.zip|A|S|h", "/p|a.zip|A|S|h"} << QByteArray() << false << QStringList{"/p/a.zip  A|/p|a.zip|S|h"};
    QTest::newRow("a line typed in has no source")
        << QStringList{"/p|a.zip|A|S|h"} << QByteArray("/q/typed.zip  by hand\n\r\n") << false
        << QStringList{"/p/a.zip  A|/p|a.zip|S|h", "/q/typed.zip  by hand||||"};
    QTest::newRow("a line taken off the log is gone, its record or not")
        << QStringList{"/p|a.zip|A|S|h", "/p|b.zip|B|S|h"} << QByteArray("/p/b.zip  B\r\n") << true
        << QStringList{"/p/b.zip  B|/p|b.zip|S|h"};
    QTest::newRow("a line without a source, as before") << QStringList{"/p|a.zip|A||"} << QByteArray() << false
                                                        << QStringList{"/p/a.zip  A||||"};
    QTest::newRow("no log") << QStringList{} << QByteArray() << false << QStringList{};
}

// What Download All reads back: the log's own lines, each with its record.
void CatalogueTest::transferLogReadBack()
{
    QFETCH(QStringList, added);
    QFETCH(QByteArray, typed);
    QFETCH(bool, rewritten);
    QFETCH(QStringList, expected);
    Fixture fx;
    const QString path = fx.aliases.transferLogFile();
    {
        TransferLog log(path);
        for (const QString &entry : added) {
            const QStringList v = entry.split(u'|');
            QVERIFY(log.open());
            QVERIFY2(log.append(v[0], v[1], v[2], {v[3], v[4]}), qPrintable(log.lastError()));
        }
    }
    if (!typed.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(rewritten ? QIODevice::WriteOnly : QIODevice::Append) && f.write(typed) == typed.size());
    }
    QString why;
    const auto files = readTransferLog(path, &why);
    QVERIFY2(files, qPrintable(why));
    QStringList got;
    for (const LoggedFile &f : *files)
        got << QStringList{f.line, f.pathName, f.fileName, f.source.sourceName, f.source.internetAddress}.join(u'|');
    QCOMPARE(got, expected);
    // The log itself keeps its plain lines.
    if (!added.isEmpty() && !rewritten)
        QVERIFY(readAll(path).startsWith(transferLogLine(added[0].section(u'|', 0, 0), added[0].section(u'|', 1, 1),
                                                         added[0].section(u'|', 2, 2))));
}

// Creates a main() with a QCoreApplication, so the tests need no display. The .moc include must
// follow because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
