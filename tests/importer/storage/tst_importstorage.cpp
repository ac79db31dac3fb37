#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/TableFilesWriter.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Schema.h"
#include "catalogue/Transaction.h"
#include "../LinesImport.h"
#include "tests/catalogue/CatalogueFolder.h"
#include "tests/support/Records.h"
#include "tests/support/TableChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString source = QStringLiteral("CICA/Windows");

// An index of `categories` headings with `perCategory` files each.
QStringList indexLines(int categories, int perCategory, int firstCategory = 0)
{
    QStringList lines;
    for (int c = firstCategory; c < firstCategory + categories; ++c) {
        lines << QStringLiteral("** Index of Utilities %1 in ~/ftp/pub/win3/util%2").arg(c).arg(c, 4, 10, QLatin1Char('0'));
        for (int f = 0; f < perCategory; ++f)
            lines << QStringLiteral("u%1.zip 95%2%3 A small utility, number %1 of its group, with a longer description")
                         .arg(f, 5, 10, QLatin1Char('0'))
                         .arg(1 + f % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + c % 28, 2, 10, QLatin1Char('0'));
    }
    return lines;
}

bool openImportTables(TableFilesCatalogue &cat)
{
    return cat.open(Table::Category) && cat.open(Table::Files);
}

// The lines in work steps of `perStep`, the way the form hands them over.
bool import(TableFilesCatalogue &cat, const QStringList &lines, int perStep, qint64 commitIntervalMs)
{
    LinesImport run(cat, source, QStringLiteral("1"), lines, commitIntervalMs);
    const bool read = run.import.run(perStep).ok();
    return run.import.finish() && read;
}

using Fixture = CatalogueFolder;

FileRecord file(const QString &path, int number)
{
    return fileRecord(source, path, QDate(1995, 12, 18), QStringLiteral("f%1.zip").arg(number, 5, 10, QLatin1Char('0')),
                      QStringLiteral("A file with a description of some length, number %1").arg(number));
}

} // namespace

class TestImportStorage : public QObject {
    Q_OBJECT

private slots:
    void tablesKeepTheirJournal_data();
    void tablesKeepTheirJournal();
    void tableOfAnotherProgramIsSwitchedToWal();
    void validFileWithoutTheTableIsNotChanged();
    void commitsReachTheTableFileWhileItIsOpen();
    void readerIsNotHeldByAnOpenImport();
    void transactionsThatFillThePageCacheCommitEarly();
    void walStartsAgainOnceCopiedBack();
    void importCommitsEarlyForANewStart();
};

void TestImportStorage::tablesKeepTheirJournal_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("version");
    QTest::newRow("SOURCE.DB, rollback journal") << int(Table::Source) << 1;
    QTest::newRow("CTGRY.DB, WAL") << int(Table::Category) << 2;
    QTest::newRow("FILES.DB, WAL") << int(Table::Files) << 2;
}

void TestImportStorage::tablesKeepTheirJournal()
{
    QFETCH(int, table);
    QFETCH(int, version);
    Fixture fx;
    QVERIFY(fx.deliver());
    const QString path = fx.path(Table(table));
    QCOMPARE(journalVersion(path), version);
    {
        TableFilesCatalogue cat(fx.aliases);
        QVERIFY(cat.open(Table::Source));
        QVERIFY(openImportTables(cat));
        QVERIFY(import(cat, indexLines(3, 50), 20, 0));
        QVERIFY(QFileInfo::exists(fx.path(Table::Files) + "-wal"));
    }
    QCOMPARE(journalVersion(path), version);
    // The last connection to close copies everything back. A WAL table keeps
    // its -wal, emptied, and its -shm, for readers that cannot make them.
    QVERIFY(!QFileInfo::exists(path + "-journal"));
    if (version == 2) {
        QCOMPARE(QFileInfo(path + "-wal").size(), 0);
        QVERIFY(QFileInfo::exists(path + "-shm"));
    } else {
        QVERIFY(!QFileInfo::exists(path + "-wal"));
        QVERIFY(!QFileInfo::exists(path + "-shm"));
    }
    TableFilesCatalogue reader(fx.aliases);
    QVERIFY(reader.open(Table::Files));
    QCOMPARE(FileTable(reader).count(), 150);
}

void TestImportStorage::tableOfAnotherProgramIsSwitchedToWal()
{
    Fixture fx;
    const QString path = fx.path(Table::Files);
    {
        Database other;
        QVERIFY(other.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(other.exec(tableDefinition(Table::Files)));
        QVERIFY(other.exec("INSERT INTO FILES (\"Source Name\", \"Path Name\", \"Date\", \"File Name\")"
                           " VALUES ('CICA/Windows', '/p', '1995-12-18', 'a.zip')"));
    }
    QCOMPARE(journalVersion(path), 1);
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY2(cat.open(Table::Files), qPrintable(cat.lastError()));
    QCOMPARE(journalVersion(path), 2);
    QVERIFY(FileTable(cat).find(source, "/p", QDate(1995, 12, 18), "a.zip").isFound());
}

void TestImportStorage::validFileWithoutTheTableIsNotChanged()
{
    // A database of another program under the table's name: refused, and
    // left in its rollback journal, byte for byte.
    Fixture fx;
    const QString path = fx.path(Table::Category);
    {
        Database other;
        QVERIFY(other.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(other.exec("CREATE TABLE NOTES (x TEXT)"));
    }
    const QByteArray before = readAll(path);
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(!cat.open(Table::Category));
    QVERIFY2(cat.lastError().contains("no valid CTGRY table"), qPrintable(cat.lastError()));
    QCOMPARE(readAll(path), before);
    QVERIFY(!QFileInfo::exists(path + "-wal"));
}

void TestImportStorage::commitsReachTheTableFileWhileItIsOpen()
{
    // No commit copies its pages back itself; the worker does, while the
    // importing catalogue stays open.
    Fixture fx;
    QVERIFY(fx.deliver());
    const qint64 emptySize = QFileInfo(fx.path(Table::Files)).size();
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(openImportTables(cat));
    QVERIFY(import(cat, indexLines(20, 250), 1000, ImportSession::defaultCommitIntervalMs));
    QVERIFY(QFileInfo(fx.path(Table::Files) + "-wal").size() > 0);
    QVERIFY(cat.awaitWalRestart(60000));
    QVERIFY2(QFileInfo(fx.path(Table::Files)).size() > 50 * emptySize,
             qPrintable(QString::number(QFileInfo(fx.path(Table::Files)).size())));
    // A plain connection that reads only the table file finds every row.
    Database plain;
    QVERIFY(plain.open(fx.path(Table::Files), SQLITE_OPEN_READONLY));
    QVERIFY(plain.exec("PRAGMA journal_mode")); // opens the -wal as a reader
    Statement count = plain.prepare("SELECT count(*) FROM FILES");
    QCOMPARE(count.step(), SQLITE_ROW);
    QCOMPARE(count.integer(0), 5000);
}

void TestImportStorage::readerIsNotHeldByAnOpenImport()
{
    // An import's transaction larger than SQLite's page cache: a rollback
    // journal would lock readers out from the first spilled page to the commit.
    Fixture fx;
    QVERIFY(fx.deliver());
    TableFilesCatalogue importing(fx.aliases);
    QVERIFY(openImportTables(importing));
    QVERIFY(import(importing, indexLines(2, 100), 1000, 0));

    const QStringList lines = indexLines(40, 1000, 2);
    LinesImport run(importing, source, QStringLiteral("1"), lines, 3600 * 1000);
    QCOMPARE(run.import.step(int(lines.size())).stop, IndexImport::Stop::End);
    QVERIFY(importing.inTransaction());
    // Larger than the page cache, too small to be committed for its size.
    QVERIFY(importing.pagesSpilled() > 0);
    QVERIFY(importing.pagesSpilled() < TableFilesWriter::spilledPagesPerCommit);

    TableFilesCatalogue browsing(fx.aliases);
    QVERIFY2(browsing.open(Table::Files), qPrintable(browsing.lastError()));
    QCOMPARE(FileTable(browsing).count(), 200);
    QVERIFY(run.import.finish());
    QCOMPARE(FileTable(browsing).count(), 40200);
}

void TestImportStorage::transactionsThatFillThePageCacheCommitEarly()
{
    // A small page cache writes pages out soon; a transaction that has made
    // it write out many commits at the end of its step, whatever the
    // interval, before its commit would have to read them all back.
    Fixture fx;
    QVERIFY(fx.deliver());
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(openImportTables(cat));
    QVERIFY(cat.database().exec("PRAGMA files.cache_size = 20"));
    const QStringList lines = indexLines(40, 1000);
    LinesImport run(cat, source, QStringLiteral("1"), lines, 3600 * 1000);
    int spilledBeforeCommit = 0;
    IndexImport::StepResult step;
    do {
        spilledBeforeCommit = std::max(spilledBeforeCommit, cat.pagesSpilled());
        step = run.import.step(100);
        QVERIFY(step.ok());
    } while (step.stop != IndexImport::Stop::End);
    QVERIFY(run.import.commits() > 1);
    QVERIFY(spilledBeforeCommit < 2 * TableFilesWriter::spilledPagesPerCommit);
    QVERIFY(run.import.finish());
    QCOMPARE(FileTable(cat).count(), 40000);
}

void TestImportStorage::walStartsAgainOnceCopiedBack()
{
    OpenCatalogue fx;
    TableFilesCatalogue &cat = fx.cat;
    cat.setWalRestartFrames(64);
    QVERIFY(fx.open({Table::Category, Table::Files}));
    const QString wal = fx.path(Table::Files) + "-wal";
    FileTable files(cat);
    auto addFiles = [&](const QString &path, int count) {
        Transaction transaction(cat);
        QVERIFY(transaction);
        for (int i = 0; i < count; ++i)
            QCOMPARE(files.markOrAdd(file(path, i)), FileTable::Mark::Added);
        QVERIFY(transaction.commit());
    };

    addFiles("/ftp/one", 4000);
    const qint64 first = QFileInfo(wal).size();
    QVERIFY(first > 64 * 4096);
    QTRY_VERIFY(cat.walRestartDue());
    QVERIFY(cat.awaitWalRestart(60000));
    addFiles("/ftp/two", 2000);
    // Written over the pages of the first commit instead of after them.
    QCOMPARE(QFileInfo(wal).size(), first);
    QVERIFY(!cat.walRestartDue());
    QCOMPARE(files.count(), 6000);
}

void TestImportStorage::importCommitsEarlyForANewStart()
{
    OpenCatalogue fx;
    TableFilesCatalogue &cat = fx.cat;
    cat.setWalRestartFrames(64);
    QVERIFY(fx.open({Table::Category, Table::Files}));
    const QStringList lines = indexLines(20, 200);
    const int half = int(lines.size() / 2);
    LinesImport run(cat, source, QStringLiteral("1"), lines, 3600 * 1000);
    QVERIFY(run.import.step(half).ok());
    QVERIFY(run.import.finish());
    QCOMPARE(run.import.commits(), 1);

    // Not a commit by time: the -wal file has grown past 64 frames and is
    // copied back, so the next step commits, however young its transaction.
    QTRY_VERIFY(cat.walRestartDue());
    QVERIFY(run.import.step(1).ok());
    QCOMPARE(run.import.commits(), 2);
    QVERIFY(!cat.inTransaction());
    QVERIFY(!cat.walRestartDue());
    QCOMPARE(run.import.step(int(lines.size()) - half - 1).stop, IndexImport::Stop::End);
    QCOMPARE(run.import.commits(), 2);
    QVERIFY(run.import.finish());
    QCOMPARE(FileTable(cat).count(), 4000);
}

QTEST_GUILESS_MAIN(TestImportStorage)
#include "tst_importstorage.moc"
