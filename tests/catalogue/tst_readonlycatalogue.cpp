// Catalogue folders this user may read but not write, and folders shared
// over the network.
#include "FilledCatalogue.h"
#include "tests/support/TableChecks.h"

#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/FolderAccess.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::testing;
using filled::Fixture;
using filled::source;

namespace {

// Makes the answer a test's probe gives in place of a real look at the folder. The flag matters
// for WAL tables without side files: with it they may be read from the main file alone, without it
// they are refused.
FolderAccess readOnly(const QString &reason, bool readOnlyFileSystem = false)
{
    FolderAccess access;
    access.writable = false;
    access.readOnlyFileSystem = readOnlyFileSystem;
    access.reason = reason;
    return access;
}

} // namespace

class ReadOnlyCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, even a failed one, so a probe set
    // in one does not answer for the next.
    void cleanup() { setFolderAccessProbe({}); }

    void readOnlyFolderRefusesNewTables();
    void readOnlyCatalogueIsReadAsItIs_data();
    void readOnlyCatalogueIsReadAsItIs();
    void walTableWithoutSideFilesInAFolderOthersWrite();
    void networkFolderGetsTheRollbackJournal();
};

void ReadOnlyCatalogueTest::readOnlyFolderRefusesNewTables()
{
    Fixture fx;
    setFolderAccessProbe([](const QString &) { return readOnly("the folder is on a read-only file system", true); });
    const Outcome delivered = deliverCatalogue(fx.aliases);
    QVERIFY(!delivered);
    QCOMPARE(delivered.error, fx.path(Table::Category)
                        + ": the table cannot be created (the folder is on a read-only file system).");
    // Hidden entries are listed too, so a leftover of a half-made table would also show.
    QCOMPARE(QDir(fx.aliases.cica()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void ReadOnlyCatalogueTest::readOnlyCatalogueIsReadAsItIs_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another user's folder") << "folder";
    QTest::newRow("read-only file system") << "mount";
    // This row sets no probe: the folder really loses its write permission, and the catalogue has
    // to find that out itself.
    QTest::newRow("real permissions, as a user") << "chmod";
}

void ReadOnlyCatalogueTest::readOnlyCatalogueIsReadAsItIs()
{
    QFETCH(QString, how);
    // Permission bits do not hold root back, so the folder would still be writable and the row
    // would prove nothing.
    if (how == "chmod" && geteuid() == 0)
        QSKIP("root may write whatever the permissions say");
    Fixture fx;
    // Delivering and filling both write to the folder, so they come before the probe or the
    // permissions take writing away.
    QVERIFY(fx.deliver());
    QVERIFY(fx.fill());
    if (how == "folder")
        setFolderAccessProbe([](const QString &) { return readOnly("this user may not write to the folder"); });
    else if (how == "mount")
        setFolderAccessProbe([](const QString &) {
            return readOnly("the folder is on a read-only file system", true);
        });
    else
        QVERIFY(QFile::setPermissions(fx.aliases.cica(), QFile::ReadOwner | QFile::ExeOwner));
    // Taken after the permissions change and before a catalogue opens, so a changed byte or an
    // added side file shows in the comparison at the end.
    const QMap<QString, QByteArray> before = folderContents(fx.aliases.cica());

    {
        // The scope closes the catalogue before the folder is compared again, so whatever closing
        // might write is covered too.
        TableFilesCatalogue cat(fx.aliases);
        for (Table t : {Table::Source, Table::Category, Table::Files}) {
            QVERIFY2(cat.open(t), qPrintable(cat.lastError()));
            QVERIFY(!cat.isWritable(t));
        }
        // The filled catalogue has two categories of 40 files each, 2 x 40 = 80. The answer table
        // for /ftp/pub/a also has 40 rows, so all the files there count as new.
        QCOMPARE(FileTable(cat).count(), std::optional<qint64>(80));
        QCOMPARE(CategoryTable(cat).ofSource(source)->size(), size_t(2));
        QCOMPARE(FileTable(cat).ofCategory(source, "/ftp/pub/b")->size(), size_t(40));
        // The report's answer table lives in :priv:.
        AnswerTable answer(cat);
        QCOMPARE(answer.build(source, "Category /ftp/pub/a", ReportSelection::NewFiles),
                 AnswerTable::BuildResult::Built);
        QCOMPARE(answer.count(), std::optional<qint64>(40));
        // Nothing is written, whatever asks.
        QVERIFY(!FileTable(cat).deleteAll());
        QVERIFY(!CategoryTable(cat).deleteSource(source));
    }
    // The folder needs its write permission back before the files in it can be deleted.
    QFile::setPermissions(fx.aliases.cica(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(folderContents(fx.aliases.cica()), before);
}

void ReadOnlyCatalogueTest::walTableWithoutSideFilesInAFolderOthersWrite()
{
    // A WAL table whose -wal and -shm are gone can be read only by making
    // them; where others may write, reading the file alone could meet a
    // writer half-way, so it is refused with the reason. On a read-only file
    // system nobody writes, and the file alone is the table.
    Fixture fx;
    QVERIFY(fx.deliver());
    QVERIFY(fx.fill());
    // remove() returns false for a file that is not there, so this also proves that both side
    // files existed. The count of 80 further down shows that the rows were already in the main
    // file.
    for (const char *suffix : {"-wal", "-shm"})
        QVERIFY(QFile::remove(fx.path(Table::Files) + suffix));
    const QMap<QString, QByteArray> before = folderContents(fx.aliases.cica());

    setFolderAccessProbe([](const QString &) { return readOnly("this user may not write to the folder"); });
    {
        TableFilesCatalogue cat(fx.aliases);
        QVERIFY(!cat.open(Table::Files));
        QCOMPARE(cat.lastError(),
                 fx.path(Table::Files)
                     + ": the table is kept in WAL mode, and without its -wal and -shm files it can "
                       "only be read where they can be made (this user may not write to the folder).");
        // Only the side files of FILES were removed, so the same probe does not stop CTGRY from
        // opening.
        QVERIFY2(cat.open(Table::Category), qPrintable(cat.lastError()));
    }
    QCOMPARE(folderContents(fx.aliases.cica()), before);

    // The files are the same as before; only the probe's answer differs, and now the open has to
    // succeed.
    setFolderAccessProbe([](const QString &) {
        return readOnly("the folder is on a read-only file system", true);
    });
    {
        TableFilesCatalogue cat(fx.aliases);
        QVERIFY2(cat.open(Table::Files), qPrintable(cat.lastError()));
        QCOMPARE(FileTable(cat).count(), std::optional<qint64>(80));
    }
    QCOMPARE(folderContents(fx.aliases.cica()), before);
}

void ReadOnlyCatalogueTest::networkFolderGetsTheRollbackJournal()
{
    Fixture fx;
    // Tables made while the folder was local are in WAL mode; the folder is
    // now shared over the network.
    QVERIFY(fx.deliver());
    // With FILES gone and the other tables kept, the second delivery has to make one table new and
    // convert those already there.
    QVERIFY(QFile::remove(fx.path(Table::Files)));
    // SQLite marks a WAL database with version 2 in its file header and a rollback journal one
    // with 1.
    QCOMPARE(journalVersion(fx.path(Table::Category)), 2);
    // Only the network flag is set and the folder stays writable. WAL needs memory shared between
    // its users, which does not work between machines, so the tables must leave that mode.
    setFolderAccessProbe([](const QString &) {
        FolderAccess access;
        access.network = true;
        return access;
    });
    QVERIFY(fx.deliver());
    QVERIFY(fx.fill());
    for (Table t : {Table::Source, Table::Category, Table::Files}) {
        QCOMPARE(journalVersion(fx.path(t)), 1);
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QVERIFY2(!QFile::exists(fx.path(t) + suffix), suffix);
    }
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Files));
    QVERIFY(cat.isWritable(Table::Files));
    QCOMPARE(FileTable(cat).count(), std::optional<qint64>(80));
}

QTEST_GUILESS_MAIN(ReadOnlyCatalogueTest)
#include "tst_readonlycatalogue.moc"
