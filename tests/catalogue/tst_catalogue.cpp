#include "CatalogueFolder.h"

#include "catalogue/Aliases.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/Configuration.h"
#include "catalogue/DeliveredCatalogue.h"
#include "catalogue/FileTable.h"
#include "catalogue/SourceTable.h"
#include "catalogue/TransferLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using Fixture = CatalogueFolder;

FileRecord file(const QString &source, const QString &path, QDate date, const QString &name,
                const QString &description = {})
{
    FileRecord r;
    r.sourceName = source;
    r.pathName = path;
    r.date = date;
    r.fileName = name;
    r.description = description;
    return r;
}
} // namespace

class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void aliasesResolveWithoutRegardToCase_data();
    void aliasesResolveWithoutRegardToCase();
    void aliasesFindExistingFileOfOtherCase();
    void configurationWritesDefaultsAndReadsThemBack();

    void deliveredCatalogueHasItsSourcesAndSamples();
    void deliveryNeverOverwritesAnExistingSourceTable();

    void openReportsWhatIsWrong_data();
    void openReportsWhatIsWrong();
    void openReportsALockedTable();

    void sourceNamesAreStoredAndFoundExactly_data();
    void sourceNamesAreStoredAndFoundExactly();
    void sourceSelectionAndStamp();

    void categoriesComeInBinaryKeyOrder();
    void categoryPutReplacesSameName();
    void deletingOneSourceLeavesTheOthers();
    void emptyingLeavesSourceTableUnchanged();

    void markOrAddFollowsTheKey();
    void blankDateIsAnOrdinaryKeyValue();
    void longTextsAreStoredWhole();

    void transferLogLineFormat();
    void transferLogKeepsEarlierVisits();
};

void CatalogueTest::aliasesResolveWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder
    QTest::newRow("cica source") << ":cica:source" << "cica/SOURCE.DB";
    QTest::newRow("Cica with backslash") << ":Cica:\\source" << "cica/SOURCE.DB";
    QTest::newRow("CICA ctgry.db") << ":CICA:ctgry.db" << "cica/ctgry.db";
    QTest::newRow("PRIV tarnset") << ":PRIV:tarnset" << "priv/TARNSET.DB";
    QTest::newRow("priv log") << ":priv:get_cica.txt" << "priv/get_cica.txt";
    QTest::newRow("unknown alias") << ":work:source" << "";
    QTest::newRow("no alias") << "source" << "";
}

void CatalogueTest::aliasesResolveWithoutRegardToCase()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const Aliases aliases(dir.filePath("cica"), dir.filePath("priv"));
    QCOMPARE(aliases.resolve(name), expected.isEmpty() ? QString() : dir.filePath(expected));
}

void CatalogueTest::aliasesFindExistingFileOfOtherCase()
{
    Fixture fx;
    writeFile(fx.aliases.cica() + "/Files.db", "x");
    QCOMPARE(fx.aliases.resolve(":cica:FILES"), fx.aliases.cica() + "/Files.db");
    QCOMPARE(fx.aliases.directory(":CiCa:"), fx.aliases.cica());
    QCOMPARE(fx.aliases.settingsFile(), fx.aliases.priv() + "/tarnset.ini");
}

void CatalogueTest::configurationWritesDefaultsAndReadsThemBack()
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    const QString ini = dir.filePath("config/tarnwick/tarnwick.ini");
    QString error;
    const Configuration first = loadConfiguration(ini, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(first.aliases.cica(), dir.filePath("data/tarnwick/cica"));
    QCOMPARE(first.aliases.priv(), dir.filePath("config/tarnwick/priv"));
    QCOMPARE(first.ftpProgram, QString("ws_ftp"));
    QVERIFY(QDir(first.aliases.cica()).exists());
    QVERIFY(QDir(first.aliases.priv()).exists());
    QVERIFY(readAll(ini).contains("cica="));

    // A changed file is read as it stands.
    QString text = QString::fromUtf8(readAll(ini));
    text.replace("ftp=ws_ftp", "ftp=/opt/ftp tool");
    writeFile(ini, text.toUtf8());
    const Configuration second = loadConfiguration(ini, &error);
    QCOMPARE(second.ftpProgram, QString("/opt/ftp tool"));
    QCOMPARE(second.aliases.cica(), first.aliases.cica());
}

void CatalogueTest::deliveredCatalogueHasItsSourcesAndSamples()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY2(cat.open(Table::Source), qPrintable(cat.lastError()));
    QVERIFY(cat.open(Table::Category));
    QVERIFY(cat.open(Table::Files));
    const auto sources = SourceTable(cat).all();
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
        if (s.importRoutine == "1" || s.importRoutine == "2")
            QVERIFY2(QFile::exists(fx.aliases.filePath(":cica:", s.importName)),
                     qPrintable(s.importName));
    }
    QVERIFY(routines.contains("1"));
    QVERIFY(routines.contains("2"));
    // A later listing of the first archive waits beside its index file.
    QVERIFY(QFile::exists(fx.aliases.filePath(":cica:", "cicaindx-jan96.txt")));
    QCOMPARE(FileTable(cat).count().value_or(-1), 0);
}

void CatalogueTest::deliveryNeverOverwritesAnExistingSourceTable()
{
    Fixture fx;
    const QByteArray junk("this is no database, but it is the user's file");
    writeFile(fx.aliases.cica() + "/SOURCE.DB", junk);
    QVERIFY(fx.deliver());
    QCOMPARE(readAll(fx.aliases.cica() + "/SOURCE.DB"), junk);
    Catalogue cat(fx.aliases);
    QVERIFY(!cat.open(Table::Source));
    QCOMPARE(readAll(fx.aliases.cica() + "/SOURCE.DB"), junk);
}

void CatalogueTest::openReportsWhatIsWrong_data()
{
    QTest::addColumn<QByteArray>("content"); // "" = no file, "dir" = a directory
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray() << "does not exist";
    QTest::newRow("directory") << QByteArray("dir") << "not a file";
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
        writeFile(path, {});
    else if (!content.isEmpty())
        writeFile(path, content);
    Catalogue cat(fx.aliases);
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
        Catalogue reader(fx.aliases);
        QVERIFY2(reader.open(Table::Category), qPrintable(reader.lastError()));
    }
    QVERIFY(other.exec("COMMIT"));
    QVERIFY(other.exec("PRAGMA locking_mode = EXCLUSIVE"));
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    Catalogue cat(fx.aliases);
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
    QTest::newRow("blanks") << "  two  blanks " << "   ";
    QTest::newRow("non-ASCII") << "Zürich/Ærø" << "Größte Sammlung ñ";
}

void CatalogueTest::sourceNamesAreStoredAndFoundExactly()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    Fixture fx;
    Catalogue cat(fx.aliases);
    QVERIFY(cat.create(Table::Source));
    QVERIFY(cat.open(Table::Source));
    SourceTable table(cat);
    SourceRecord decoy;
    decoy.sourceName = "decoy";
    decoy.sourceDescription = "decoy description";
    QVERIFY(table.append(decoy));
    SourceRecord r;
    r.sourceName = name;
    r.sourceDescription = description;
    QVERIFY(table.append(r));
    const auto byName = table.findByName(name);
    QVERIFY(byName);
    QCOMPARE(byName->sourceName, name);
    QCOMPARE(byName->sourceDescription, description);
    const auto byDescription = table.findByDescription(description);
    QVERIFY(byDescription);
    QCOMPARE(byDescription->sourceName, name);
    QVERIFY(!table.findByName(name.left(name.size() - 1)));
}

void CatalogueTest::sourceSelectionAndStamp()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Source));
    SourceTable table(cat);
    auto all = table.all();
    QVERIFY(all && all->size() >= 2);
    const SourceRecord second = (*all)[1];
    QVERIFY(table.setSelected(second.id, "Yes"));
    QVERIFY(table.stampImport(second.id, "00:01:02", QDate(2026, 12, 22)));
    const auto again = table.findByName(second.sourceName);
    QCOMPARE(again->selected, QString("Yes"));
    QCOMPARE(again->importElapsedTime, QString("00:01:02"));
    QCOMPARE(again->lastImportDate, QDate(2026, 12, 22));
    // The others are untouched.
    const auto first = table.findByName((*all)[0].sourceName);
    QCOMPARE(first->importElapsedTime, (*all)[0].importElapsedTime);
    QCOMPARE(first->lastImportDate, (*all)[0].lastImportDate);
}

void CatalogueTest::categoriesComeInBinaryKeyOrder()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Category));
    CategoryTable table(cat);
    for (const char *name : {"Microsoft Access Files", "games", "MicroSoft Word for Windows (WfW) Files",
                             "Games"})
        QVERIFY(table.put({"S", name, "/p", ""}));
    QVERIFY(table.put({"Other", "AAA", "/q", ""}));
    const auto cats = table.ofSource("S");
    QVERIFY(cats);
    QStringList names;
    for (const auto &c : *cats)
        names << c.categoryName;
    QCOMPARE(names, QStringList({"Games", "MicroSoft Word for Windows (WfW) Files",
                                 "Microsoft Access Files", "games"}));
}

void CatalogueTest::categoryPutReplacesSameName()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Category));
    CategoryTable table(cat);
    QVERIFY(table.put({"S", "Games ", "/old/games", "01/01/95"}));
    QVERIFY(table.put({"S", "Games ", "/new/games", "12/18/95 10:00"}));
    const auto cats = table.ofSource("S");
    QCOMPARE(cats->size(), size_t(1));
    QCOMPARE(cats->front().pathName, QString("/new/games"));
    QCOMPARE(cats->front().dateTimeModified, QString("12/18/95 10:00"));
}

void CatalogueTest::deletingOneSourceLeavesTheOthers()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Category));
    QVERIFY(cat.open(Table::Files));
    CategoryTable cats(cat);
    FileTable files(cat);
    const QString odd = "a,b..c %*";
    for (const QString &s : {odd, QString("a,b..c"), QString("a%"), QString("other")}) {
        QVERIFY(cats.put({s, "C", "/p", ""}));
        QCOMPARE(files.markOrAdd(file(s, "/p", QDate(1995, 12, 18), "x.zip")), FileTable::Mark::Added);
    }
    QVERIFY(cats.deleteSource(odd));
    QVERIFY(files.deleteSource(odd));
    QCOMPARE(files.count().value_or(-1), 3);
    QVERIFY(!cats.find(odd, "C"));
    for (const QString &s : {QString("a,b..c"), QString("a%"), QString("other")}) {
        QVERIFY(cats.find(s, "C"));
        QVERIFY(files.find(s, "/p", QDate(1995, 12, 18), "x.zip"));
    }
}

void CatalogueTest::emptyingLeavesSourceTableUnchanged()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    const QByteArray sourceBefore = readAll(fx.aliases.cica() + "/SOURCE.DB");
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Category));
    QVERIFY(cat.open(Table::Files));
    QVERIFY(CategoryTable(cat).put({"S", "C", "/p", ""}));
    FileTable files(cat);
    QCOMPARE(files.markOrAdd(file("S", "/p", {}, "a")), FileTable::Mark::Added);
    QVERIFY(CategoryTable(cat).deleteAll());
    QVERIFY(files.deleteAll());
    QCOMPARE(files.count().value_or(-1), 0);
    QCOMPARE(readAll(fx.aliases.cica() + "/SOURCE.DB"), sourceBefore);
    // After emptying, the next import adds the file as new again.
    QCOMPARE(files.markOrAdd(file("S", "/p", {}, "a")), FileTable::Mark::Added);
}

void CatalogueTest::markOrAddFollowsTheKey()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Files));
    FileTable files(cat);
    const QDate d1(1995, 12, 18), d2(1995, 12, 19);
    QCOMPARE(files.markOrAdd(file("S", "/p", d1, "abc.zip", "A tool")), FileTable::Mark::Added);
    QCOMPARE(files.find("S", "/p", d1, "abc.zip")->seenInLastUpload, std::optional<int>(0));
    QCOMPARE(files.markOrAdd(file("S", "/p", d1, "abc.zip", "changed")), FileTable::Mark::Marked);
    QCOMPARE(files.markOrAdd(file("S", "/p", d1, "abc.zip")), FileTable::Mark::Unchanged);
    const auto seen = files.find("S", "/p", d1, "abc.zip");
    QCOMPARE(seen->seenInLastUpload, std::optional<int>(1));
    QCOMPARE(seen->description, QString("A tool"));
    // A new date is a second, new record; the old one keeps its value.
    QCOMPARE(files.markOrAdd(file("S", "/p", d2, "abc.zip")), FileTable::Mark::Added);
    QCOMPARE(files.find("S", "/p", d2, "abc.zip")->seenInLastUpload, std::optional<int>(0));
    QCOMPARE(files.find("S", "/p", d1, "abc.zip")->seenInLastUpload, std::optional<int>(1));
    // Case matters in every key field.
    QCOMPARE(files.markOrAdd(file("S", "/p", d1, "ABC.ZIP")), FileTable::Mark::Added);
    const auto rows = files.ofCategory("S", "/p");
    QCOMPARE(rows->size(), size_t(3));
    QCOMPARE(rows->at(0).fileName, QString("ABC.ZIP")); // date, then name, binary
    QCOMPARE(rows->at(2).date, d2);
}

void CatalogueTest::blankDateIsAnOrdinaryKeyValue()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Files));
    FileTable files(cat);
    QCOMPARE(files.markOrAdd(file("S", "", QDate(), "nodate.zip")), FileTable::Mark::Added);
    QCOMPARE(files.markOrAdd(file("S", "", QDate(), "nodate.zip")), FileTable::Mark::Marked);
    QCOMPARE(files.count().value_or(-1), 1);
    const auto found = files.find("S", "", QDate(), "nodate.zip");
    QVERIFY(found);
    QVERIFY(!found->date.isValid());
}

void CatalogueTest::longTextsAreStoredWhole()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    Catalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Files));
    FileTable files(cat);
    const QString longName = QString(40, 'n');
    const QString longPath = "/" + QString(200, 'p');
    QCOMPARE(files.markOrAdd(file("S", longPath, {}, longName + "1")), FileTable::Mark::Added);
    QCOMPARE(files.markOrAdd(file("S", longPath, {}, longName + "2")), FileTable::Mark::Added);
    QCOMPARE(files.find("S", longPath, {}, longName + "2")->fileName, longName + "2");
    QCOMPARE(files.count().value_or(-1), 2);
}

void CatalogueTest::transferLogLineFormat()
{
    QCOMPARE(transferLogLine("/ftp/pub/win3/util", "abc.zip", "A tool"),
             QByteArray("/ftp/pub/win3/util/abc.zip  A tool\r\n"));
    QCOMPARE(transferLogLine("/p", "", ""), QByteArray("/p/  \r\n"));
    QCOMPARE(transferLogLine("/ü \"x\"", "a b;rm", "ß"),
             QString("/ü \"x\"/a b;rm  ß\r\n").toUtf8());
}

void CatalogueTest::transferLogKeepsEarlierVisits()
{
    Fixture fx;
    const QString path = fx.aliases.transferLogFile();
    for (const char *name : {"one.zip", "two.zip"}) {
        TransferLog log(path);
        QVERIFY(log.open());
        QVERIFY(log.append("/p", name, "d"));
    }
    QCOMPARE(readAll(path), QByteArray("/p/one.zip  d\r\n/p/two.zip  d\r\n"));
    TransferLog nowhere(fx.dir.filePath("missing/dir/get_cica.txt"));
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.append("/p", "x", "y"));
}

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
