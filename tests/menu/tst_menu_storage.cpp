// The menu's commands on a catalogue they cannot change, and on tables that
// are not the catalogue's.
#include "MenuCommandsFixture.h"
#include "tests/catalogue/OddFiles.h"

#include "catalogue/FolderAccess.h"

using namespace menutest;

namespace {
// The menu opened on three sources, two of them with rows, SimTel chosen.
struct StoredMenu : Menu {
    // Hides the open() of Menu that takes a list of sources, so a StoredMenu always starts from
    // the same three. It returns false if the tables or rows can't be made, or if SimTel is not
    // the chosen source, so callers must check it.
    bool open()
    {
        if (!createTables(three()) || !fillRows({"CICA/Windows", "SimTel/Win3"}))
            return false;
        commands.open();
        return choice().getInfoSourceText() == QStringLiteral("SimTel Windows Archive");
    }
    // Reads the three table files whole, keyed by path, so that comparing two of these maps
    // reveals a change in any byte and not just in the rows.
    QMap<QString, QByteArray> tableBytes() const
    {
        QMap<QString, QByteArray> bytes;
        for (const QString &path : {sourcePath(), categoryPath(), filesPath()})
            bytes.insert(path, readAll(path));
        return bytes;
    }
};

void folderIsReadOnly()
{
    // The probe is shared by the whole program and answers read-only for whatever folder it is
    // asked about. The real folder stays writable, so unchanged files show that the command held
    // back, not that the disk refused.
    setFolderAccessProbe([](const QString &) {
        FolderAccess access;
        access.writable = false;
        access.readOnlyFileSystem = true;
        access.reason = QStringLiteral("the folder is on a read-only file system");
        return access;
    });
}

const QString readOnlyTitle = QStringLiteral("Read-Only Catalogue");
} // namespace

class MenuStorageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row, also when a check has failed and
    // returned early. Without it the read-only answer would leak into the next test.
    void cleanup() { setFolderAccessProbe({}); }

    void readOnlyCatalogueRefusesChanges_data();
    void readOnlyCatalogueRefusesChanges();
    void closeOnReadOnlyCatalogue_data();
    void closeOnReadOnlyCatalogue();
    void dataImportNamesATableThatIsNotOne_data();
    void dataImportNamesATableThatIsNotOne();
    void oddFileBesideATableIsNamedAtOnce_data();
    void oddFileBesideATableIsNamedAtOnce();
};

void MenuStorageTest::readOnlyCatalogueRefusesChanges_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("text");
    QTest::newRow("Data Import") << "import" << false
                                 << "The catalogue cannot be changed, so nothing can be imported into it.";
    QTest::newRow("Clean") << "clean" << false
                           << "The catalogue cannot be changed, so nothing can be cleaned out of it.";
    QTest::newRow("Clean, Shift") << "clean" << true
                                  << "The catalogue cannot be changed, so nothing can be cleaned out of it.";
}

void MenuStorageTest::readOnlyCatalogueRefusesChanges()
{
    QFETCH(QString, command);
    QFETCH(bool, shift);
    QFETCH(QString, text);
    StoredMenu m;
    QVERIFY(m.open());
    // The copy is taken after the menu has opened and before the probe is replaced, so it holds
    // the state the command finds.
    const QMap<QString, QByteArray> before = m.tableBytes();
    folderIsReadOnly();
    // At once, before any question: nothing that follows could be done.
    m.scripted.dialogs.expectStop(readOnlyTitle, text + "\n\n" + m.aliases().cica()
                                                     + ": the folder is on a read-only file system.");
    if (command == "import") {
        m.commands.dataImportReleased(shift);
        m.commands.dataImport();
    } else {
        m.commands.cleanReleased(shift);
        m.commands.cleanPreviousVersion();
    }
    m.scripted.dialogs.verifyDone();
    // Exactly one box means that the refusal came alone, with no question before or after it.
    QCOMPARE(m.scripted.dialogs.shown().size(), 1);
    QVERIFY(m.forms.calls.isEmpty());
    QVERIFY(m.window.events.isEmpty());
    QVERIFY(!QFile::exists(m.settingsFile()));
    QVERIFY(m.scripted.statusHistory.isEmpty());
    setFolderAccessProbe({});
    QCOMPARE(m.tableBytes(), before);
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4", "SimTel/Win3: 2/4"}));
}

// A box is due only when the close has something to store. Button "2" is already the stored choice
// and an empty value chooses nothing, so neither needs a write and both close silently.
void MenuStorageTest::closeOnReadOnlyCatalogue_data()
{
    QTest::addColumn<QString>("value"); // the button chosen before the close
    QTest::addColumn<bool>("box");
    QTest::newRow("another source chosen") << "1" << true;
    QTest::newRow("the stored choice") << "2" << false;
    QTest::newRow("no source chosen") << "" << false;
}

void MenuStorageTest::closeOnReadOnlyCatalogue()
{
    QFETCH(QString, value);
    QFETCH(bool, box);
    StoredMenu m;
    QVERIFY(m.open());
    const QByteArray before = readAll(m.sourcePath());
    m.commands.choice().setValue(value);
    folderIsReadOnly();
    if (box)
        m.scripted.dialogs.expectStop(readOnlyTitle,
                                      "The chosen source cannot be kept for the next start.\n\n"
                                          + m.aliases().cica() + ": the folder is on a read-only file system.");
    m.commands.close();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.scripted.dialogs.shown().size(), box ? 1 : 0);
    setFolderAccessProbe({});
    QCOMPARE(readAll(m.sourcePath()), before);
    // The mark stays on the second source even when button 1 was chosen, so the next start would
    // preselect SimTel again.
    QCOMPARE(m.selectedValues(), QStringList({"No", "Yes", "No"}));
}

void MenuStorageTest::dataImportNamesATableThatIsNotOne_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("problem");
    // The six columns are right, but the table declares no primary key and is therefore an
    // ordinary rowid table. The message has to name both differences.
    QTest::newRow("FILES without its key")
        << "files"
        << "CREATE TABLE FILES (\"Source Name\" TEXT(15) NOT NULL, \"Path Name\" TEXT(128) NOT NULL,"
           " \"Date\" DATE NOT NULL, \"File Name\" TEXT(25) NOT NULL,"
           " \"Seen In Last Upload\" SMALLINT DEFAULT 0, \"Description\" TEXT(128) NOT NULL DEFAULT '')"
        << "/FILES.DB: the file holds no valid FILES table (it has no primary key (\"Source Name\" BINARY, "
           "\"Path Name\" BINARY, \"Date\" BINARY, \"File Name\" BINARY); it is a table with a rowid, not "
           "WITHOUT ROWID).";
    // Here the columns differ as well: four are missing, one is foreign, and the key lies on that
    // foreign column. The row pins the order in which the differences are listed.
    QTest::newRow("CTGRY of another program")
        << "ctgry" << "CREATE TABLE CTGRY (name TEXT PRIMARY KEY)"
        << "/CTGRY.DB: the file holds no valid CTGRY table (it lacks the columns \"Source Name\", "
           "\"Category Name\", \"Path Name\", \"Date Time Modified\"; it has the column \"name\" of no "
           "such name in the table; its primary key is (\"name\" BINARY) instead of (\"Source Name\" "
           "BINARY, \"Category Name\" BINARY); it is a table with a rowid, not WITHOUT ROWID).";
}

void MenuStorageTest::dataImportNamesATableThatIsNotOne()
{
    QFETCH(QString, table);
    QFETCH(QString, sql);
    QFETCH(QString, problem);
    StoredMenu m;
    QVERIFY(m.open());
    const QString path = table == "files" ? m.filesPath() : m.categoryPath();
    QVERIFY(QFile::remove(path));
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + suffix);
    {
        Database other;
        QVERIFY(other.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(other.exec(sql.toUtf8().constData()));
    }
    const QByteArray before = readAll(path);
    m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:" + table + ".db\n\n"
                                                + m.aliases().cica() + problem);
    m.commands.dataImport();
    m.scripted.dialogs.verifyDone();
    QVERIFY(m.forms.calls.isEmpty());
    QCOMPARE(readAll(path), before);
    QVERIFY(!QFile::exists(path + "-wal"));

    // A table that is not there at all is the import form's to report.
    QVERIFY(QFile::remove(path));
    m.scripted.dialogs.expectQuestion("Are you sure?", importQuestion(m.aliases(), m.commands.choice()), true);
    m.commands.dataImport();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.forms.calls, QStringList({"import"}));
}

void MenuStorageTest::oddFileBesideATableIsNamedAtOnce_data()
{
    QTest::addColumn<QString>("name"); // in :cica:
    QTest::addColumn<oddfiles::Kind>("kind");
    const QString kinds[] = {"FIFO", "socket", "folder"};
    const oddfiles::Kind made[] = {oddfiles::Kind::Fifo, oddfiles::Kind::Socket, oddfiles::Kind::Folder};
    for (const char *name : {"SOURCE.DB", "SOURCE.DB-journal", "SOURCE.DB-wal", "SOURCE.DB-shm",
                             "CTGRY.DB-journal", "FILES.DB", "FILES.DB-wal", "FILES.DB-shm"})
        for (int k = 0; k < 3; ++k)
            QTest::newRow(qPrintable(kinds[k] + " as " + name)) << QString(name) << made[k];
}

void MenuStorageTest::oddFileBesideATableIsNamedAtOnce()
{
    // SOURCE.DB's at the start, when the menu reads its buttons; CTGRY.DB's
    // and FILES.DB's when Data Import looks at the tables it is to fill.
    QFETCH(QString, name);
    QFETCH(oddfiles::Kind, kind);
    StoredMenu m;
    QVERIFY(m.open());
    const QString path = m.aliases().cica() + "/" + name;
    const bool kept = QFile::rename(path, path + ".kept");
    QVERIFY(oddfiles::make(kind, path));
    const QString odd = oddfiles::notRegular(kind, path);
    {
        oddfiles::Deadline deadline(QTest::currentDataTag());
        if (name.startsWith("SOURCE")) {
            m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:source\n\n" + odd);
            m.commands.open();
            QVERIFY(m.choice().labels().isEmpty());
        } else {
            m.scripted.dialogs.expectStop("Error!", "Unable to open file :cica:" + name.section('-', 0, 0).toLower()
                                                        + "\n\n" + odd);
            m.commands.dataImport();
            QVERIFY(m.forms.calls.isEmpty());
        }
        m.scripted.dialogs.verifyDone();
    }
    QVERIFY(oddfiles::unchanged(kind, path));
    // Taken away, the menu reads its sources again.
    QVERIFY(kind == oddfiles::Kind::Folder ? QDir(path).removeRecursively() : QFile::remove(path));
    QVERIFY(!kept || QFile::rename(path + ".kept", path));
    m.commands.open();
    QCOMPARE(m.choice().getInfoSourceText(), QString("SimTel Windows Archive"));
    QCOMPARE(m.scripted.dialogs.shown().size(), 1);
}

QTEST_MAIN(MenuStorageTest)
#include "tst_menu_storage.moc"
