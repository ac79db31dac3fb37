// The table files themselves: side files left by a table that is gone,
// files that are not our tables, and what a stopped first start left.
#include "FilledCatalogue.h"
#include "tests/support/TableChecks.h"

#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Schema.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/Transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;
using filled::Fixture;
using filled::source;

namespace {

// Makes what a program killed after committing leaves beside a WAL table:
// the table file and a -wal holding commits not yet copied back, with its
// -shm. Returns the two side files' bytes.
QMap<QString, QByteArray> walOfAKilledRun(const QString &table, const char *sql)
{
    // An empty map means a step failed. Both callers check the size of its -wal entry before going
    // on, so a failed set-up ends the test instead of letting it pass with nothing planted.
    QMap<QString, QByteArray> side;
    Database writer;
    // Without automatic checkpoints the commit stays in the -wal and is not copied into the table
    // file. No journal mode is set here, so the table must be in WAL mode already; otherwise there
    // is no -wal to read.
    if (!writer.open(table, SQLITE_OPEN_READWRITE) || !writer.exec("PRAGMA wal_autocheckpoint = 0")
        || !writer.exec(sql))
        return side;
    // Read while writer is still open: when the last connection to a WAL database closes, SQLite
    // copies the -wal back and deletes both side files.
    for (const char *suffix : {"-wal", "-shm"})
        side.insert(QLatin1String(suffix), readAll(table + QLatin1String(suffix)));
    return side;
}

// What a rollback-journal writer killed half-way leaves: its -journal, and
// the table file with the pages it had changed so far (the change is large
// enough to spill them into the file). Returns the two files' bytes.
constexpr const char *largeSourceChange =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
    " INSERT INTO SOURCE (\"Source Name\", \"Source Description\")"
    " SELECT 'killed ' || i, 'a source of the killed run, number ' || i FROM n";

// The first of the pair is the journal, the second the half-changed table file. Both are empty
// when a step fails. The table must be in a rollback-journal mode, for in WAL mode no -journal is
// written.
std::pair<QByteArray, QByteArray> journalOfAKilledRun(const QString &table, const char *sql)
{
    Database writer;
    // A cache of one page cannot hold the pages the statement changes, so SQLite writes them to
    // the table file before any commit. The open BEGIN keeps the journal in place; run on its own,
    // the statement would commit and the journal would be finished with.
    if (!writer.open(table, SQLITE_OPEN_READWRITE) || !writer.exec("PRAGMA cache_size = 1")
        || !writer.exec("BEGIN") || !writer.exec(sql))
        return {};
    const std::pair<QByteArray, QByteArray> left{readAll(table + "-journal"), readAll(table)};
    // The rollback puts the table on disk back as it was. The killed state lives on in the
    // returned bytes, and a caller who wants it on disk has to write it there.
    writer.exec("ROLLBACK");
    return left;
}

// A process id that no process has any more.
qint64 deadPid()
{
    QProcess done;
    done.start(QStringLiteral("true"));
    done.waitForFinished();
    // The fallback lies above 4194304, the ceiling for process ids on Linux, so it names no
    // running process.
    return done.processId() > 0 ? done.processId() : 999999999;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name, so a plain helper must not be declared among them. The class has no
// fields, and each test builds its own Fixture.
class TableFilesTest : public QObject {
    Q_OBJECT
private slots:
    void sideFilesOfADeletedTableNeverReachTheNewOne_data();
    void sideFilesOfADeletedTableNeverReachTheNewOne();
    void sideFilesOfADeletedAnswerTableAreRemoved();
    void halfWrittenChangeOfAnExistingTableIsUndone();

    void foreignTablesAreRefusedUnchanged_data();
    void foreignTablesAreRefusedUnchanged();
    void tableOfTheDefinitionMadeElsewhereIsAccepted();

    void stoppedFirstStartIsCleanedUpAndCompleted();
    void deliveryNeverOverwritesAnIndexFile();
};

void TableFilesTest::sideFilesOfADeletedTableNeverReachTheNewOne_data()
{
    // The enum travels as an int, so Table needs no registration as a meta type; the test turns it
    // back with Table(table).
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("leftovers"); // "wal": -wal and -shm; "journal": -journal
    // The leftovers follow the journal mode of the table: FILES.DB and CTGRY.DB work in WAL mode,
    // while SOURCE.DB keeps a rollback journal and so can leave only a -journal.
    QTest::newRow("FILES.DB after a killed import") << int(Table::Files) << "wal";
    QTest::newRow("CTGRY.DB after a killed import") << int(Table::Category) << "wal";
    QTest::newRow("SOURCE.DB after a killed sqlite3 writer") << int(Table::Source) << "journal";
}

void TableFilesTest::sideFilesOfADeletedTableNeverReachTheNewOne()
{
    QFETCH(int, table);
    QFETCH(QString, leftovers);
    const Table t = Table(table);
    Fixture fx;
    QVERIFY(fx.deliver());
    QVERIFY(fx.fill());
    const QString path = fx.path(t);

    // The killed program's side files stay when the user deletes the table
    // to start over.
    QMap<QString, QByteArray> side;
    if (leftovers == "wal") {
        // A -wal holds whole pages. Were it replayed over the new, empty table, rows of the killed
        // run would turn up there, and the counts of 0 further down would fail.
        side = walOfAKilledRun(path, t == Table::Files
                                         ? "DELETE FROM FILES WHERE \"File Name\" > 'f0010.zip';"
                                           "UPDATE FILES SET \"Description\" = 'from the killed run'"
                                         : "INSERT INTO CTGRY VALUES ('CICA/Windows', 'Killed', '/k', '')");
        // A -wal begins with a header of 32 bytes, so a larger file has page data after it.
        QVERIFY(side.value("-wal").size() > 32);
    } else {
        // The table the user deletes differs from the one delivered anew.
        {
            Database editor;
            QVERIFY(editor.open(path, SQLITE_OPEN_READWRITE));
            // A journal holds pages as they were before the change, here with 'edited' in them. If
            // it were played back into the new table, the description checked below would read
            // 'edited'. Without this step the old and new pages could be alike, and a playback
            // would go unnoticed.
            QVERIFY(editor.exec("UPDATE SOURCE SET \"Source Description\" = 'edited'"));
        }
        // Only the journal is kept, because the table file itself is deleted next.
        side.insert("-journal", journalOfAKilledRun(path, largeSourceChange).first);
        QVERIFY(side.value("-journal").size() > 4096);
    }
    // The real side files may be gone already, since closing the helper's connection tidies them
    // up; a failed remove is therefore no error. The saved bytes are then written back under the
    // names SQLite would look for.
    for (const QString &name : {path, path + "-wal", path + "-shm", path + "-journal"})
        QFile::remove(name);
    for (auto it = side.cbegin(); it != side.cend(); ++it)
        QVERIFY(writeFile(path + it.key(), it.value()));

    QVERIFY(fx.deliver()); // the next start makes the table anew
    // Checked before the catalogue opens the table, so the delivery must already have dealt with
    // the leftovers.
    QCOMPARE(integrity(path), QString("ok"));
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY2(cat.open(t), qPrintable(cat.lastError()));
    if (t == Table::Source) {
        const auto sources = SourceTable(cat).all();
        QVERIFY(sources);
        QCOMPARE(sources->front().sourceDescription, QString("CICA Windows Internet Site"));
    } else if (t == Table::Category) {
        QCOMPARE(CategoryTable(cat).ofSource(source)->size(), size_t(0));
    } else {
        QCOMPARE(FileTable(cat).count(), std::optional<qint64>(0));
    }
    // Set aside for whoever wants them, under names SQLite never reads; the
    // -shm, an index of its -wal only, is gone.
    for (auto it = side.cbegin(); it != side.cend(); ++it) {
        if (it.key() == "-shm")
            continue;
        QCOMPARE(readAll(path + it.key() + ".orphan-1"), it.value());
    }
    const QStringList names = QDir(fx.aliases.cica()).entryList(QDir::Files);
    // One file in either case. For FILES.DB the side files are -wal and -shm, and
    // FILES.DB-wal.orphan-1 remains; for SOURCE.DB it is SOURCE.DB-journal.orphan-1.
    QCOMPARE(names.filter(".orphan-").size(), 1);
    QVERIFY(!names.contains(Fixture::fileName(t) + "-shm.orphan-1"));
}

void TableFilesTest::sideFilesOfADeletedAnswerTableAreRemoved()
{
    Fixture fx;
    QVERIFY(fx.deliver());
    QVERIFY(fx.fill());
    TableFilesCatalogue cat(fx.aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        QVERIFY(cat.open(t));
    {
        // The block ends this AnswerTable before its file is opened by others, changed and deleted
        // below.
        AnswerTable answer(cat);
        QCOMPARE(answer.build(source, "Category /ftp/pub/a", ReportSelection::AllFiles),
                 AnswerTable::BuildResult::Built);
    }
    // An answer table of another catalogue, in WAL mode, left mid-way.
    const QString tarnset = fx.aliases.priv() + "/TARNSET.DB";
    {
        Database other;
        QVERIFY(other.open(tarnset, SQLITE_OPEN_READWRITE));
        // WAL mode is recorded in the database file and outlasts this connection. walOfAKilledRun
        // relies on that when it opens the file again.
        QVERIFY(other.exec("PRAGMA journal_mode = WAL"));
    }
    // The insert adds a 'stale' row for each row of the first answer, so anything replayed from
    // this -wal can be told by its name.
    const QMap<QString, QByteArray> side = walOfAKilledRun(
        tarnset, "INSERT INTO TARNSET (\"File Name\") SELECT 'stale' || rowid FROM TARNSET");
    QVERIFY(side.value("-wal").size() > 32);
    QVERIFY(QFile::remove(tarnset));
    for (auto it = side.cbegin(); it != side.cend(); ++it)
        QVERIFY(writeFile(tarnset + it.key(), it.value()));

    AnswerTable answer(cat);
    QCOMPARE(answer.build(source, "Category /ftp/pub/b", ReportSelection::AllFiles),
             AnswerTable::BuildResult::Built);
    // The count shows rows too many or too few; the names read below show stale rows even if the
    // number should happen to agree.
    QCOMPARE(answer.count(), std::optional<qint64>(40));
    QStringList names;
    answer.read(1, [&](const AnswerRow &row) {
        names << row.fileName;
        return true;
    });
    QCOMPARE(names.filter("stale").size(), 0);
    answer.close();
    QCOMPARE(integrity(tarnset), QString("ok"));
}

void TableFilesTest::halfWrittenChangeOfAnExistingTableIsUndone()
{
    // A -journal beside its own table is that table's: played back, as by any
    // program that opens it, so the table is whole again.
    Fixture fx;
    QVERIFY(fx.deliver());
    const QString path = fx.path(Table::Source);
    const QByteArray before = readAll(path);
    // Killed here: the table file half changed, the journal beside it.
    const auto [journal, changed] = journalOfAKilledRun(path, largeSourceChange);
    // The file must have grown, or no changed page had reached it and there would be nothing for
    // the journal to undo.
    QVERIFY(changed.size() > before.size());
    // Both files go back after the helper has rolled back and before anything opens the table, so
    // the catalogue meets them together, as after a kill.
    QVERIFY(writeFile(path + "-journal", journal));
    QVERIFY(writeFile(path, changed));
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY2(cat.open(Table::Source), qPrintable(cat.lastError()));
    // The 6 delivered sources, with none of the 3000 rows of the killed insert.
    QCOMPARE(SourceTable(cat).all()->size(), size_t(6));
    cat.close(Table::Source);
    QCOMPARE(integrity(path), QString("ok"));
    QVERIFY(!QFile::exists(path + "-journal"));
    // The journal also records how many pages the table had, so playback cuts off those the insert
    // added. Equal bytes show too that opening SOURCE.DB did not switch it to WAL, which would
    // change its header.
    QCOMPARE(readAll(path), before);
}

void TableFilesTest::foreignTablesAreRefusedUnchanged_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<bool>("wal");
    QTest::addColumn<QString>("sql");
    // A part of the expected error, looked for anywhere in the message. Text that starts with the
    // opening bracket and ends with the closing one is the whole list of complaints, so a further
    // complaint would fail the row.
    QTest::addColumn<QString>("problem");
    QTest::newRow("SOURCE with columns a, b, c")
        << int(Table::Source) << false
        << "CREATE TABLE SOURCE (a, b, c); INSERT INTO SOURCE VALUES (1, 2, 3)"
        << "the file holds no valid SOURCE table (it lacks the columns \"Source Name\", \"Source "
           "Description\", \"Selected\", \"Last Import Date\", \"Import Elapsed Time\", \"InterNet "
           "Address\", \"Import Name\", \"Import Routine #\", \"Import Interleave\"; it has the columns "
           "\"a\", \"b\", \"c\" of no such name in the table; it has no unique key (\"Source Name\" "
           "BINARY))";
    QTest::newRow("FILES with foreign columns, in WAL mode")
        << int(Table::Files) << true
        << "CREATE TABLE FILES (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO FILES VALUES (1, 'x')"
        << "it lacks the columns \"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In "
           "Last Upload\", \"Description\"; it has the columns \"id\", \"name\" of no such name in the "
           "table; it has no primary key (\"Source Name\" BINARY, \"Path Name\" BINARY, \"Date\" BINARY, "
           "\"File Name\" BINARY)";
    // The columns are right here and must draw no complaint; the missing key and the rowid are the
    // two things reported.
    QTest::newRow("FILES with its columns but no key")
        << int(Table::Files) << false
        << "CREATE TABLE FILES (\"Source Name\" TEXT(15) NOT NULL, \"Path Name\" TEXT(128) NOT NULL,"
           " \"Date\" DATE NOT NULL, \"File Name\" TEXT(25) NOT NULL,"
           " \"Seen In Last Upload\" SMALLINT DEFAULT 0, \"Description\" TEXT(128) NOT NULL DEFAULT '')"
        << "(it has no primary key (\"Source Name\" BINARY, \"Path Name\" BINARY, \"Date\" BINARY, "
           "\"File Name\" BINARY); it is a table with a rowid, not WITHOUT ROWID)";
    QTest::newRow("CTGRY with a wrong type")
        << int(Table::Category) << true
        << "CREATE TABLE CTGRY (\"Source Name\" TEXT(15) NOT NULL, \"Category Name\" INTEGER NOT NULL,"
           " \"Path Name\" TEXT(128) NOT NULL DEFAULT '', \"Date Time Modified\" TEXT(30) NOT NULL"
           " DEFAULT '', PRIMARY KEY (\"Source Name\", \"Category Name\")) WITHOUT ROWID"
        << "(the column \"Category Name\" is INTEGER NOT NULL instead of TEXT(80) NOT NULL)";
    // Under NOCASE, README.TXT and readme.txt would be one key, so two files whose names differ in
    // case could not both be stored. The columns and their order are right, and the collation
    // alone decides.
    QTest::newRow("FILES keyed without regard to case")
        << int(Table::Files) << false
        << "CREATE TABLE FILES (\"Source Name\" TEXT(15) NOT NULL, \"Path Name\" TEXT(128) NOT NULL,"
           " \"Date\" DATE NOT NULL, \"File Name\" TEXT(25) NOT NULL COLLATE NOCASE,"
           " \"Seen In Last Upload\" SMALLINT DEFAULT 0, \"Description\" TEXT(128) NOT NULL DEFAULT '',"
           " PRIMARY KEY (\"Source Name\", \"Path Name\", \"Date\", \"File Name\")) WITHOUT ROWID"
        << "its primary key is (\"Source Name\" BINARY, \"Path Name\" BINARY, \"Date\" BINARY, \"File "
           "Name\" NOCASE) instead of (\"Source Name\" BINARY, \"Path Name\" BINARY, \"Date\" BINARY, "
           "\"File Name\" BINARY)";
    QTest::newRow("SOURCE whose names need not differ")
        << int(Table::Source) << false
        << "CREATE TABLE SOURCE (\"Source Name\" TEXT(15) NOT NULL,"
           " \"Source Description\" TEXT(60) NOT NULL DEFAULT '', \"Selected\" TEXT(3) NOT NULL DEFAULT '',"
           " \"Last Import Date\" DATE NOT NULL DEFAULT '', \"Import Elapsed Time\" TEXT(12) NOT NULL DEFAULT '',"
           " \"InterNet Address\" TEXT(64) NOT NULL DEFAULT '', \"Import Name\" TEXT(64) NOT NULL DEFAULT '',"
           " \"Import Routine #\" TEXT(4) NOT NULL DEFAULT '', \"Import Interleave\" SMALLINT NOT NULL DEFAULT 0)"
        << "(it has no unique key (\"Source Name\" BINARY))";
    QTest::newRow("SOURCEX of another program, keyed on a rowid")
        << int(Table::SourceExtra) << false
        << "CREATE TABLE SOURCEX (\"Source Name\" TEXT, note TEXT); INSERT INTO SOURCEX VALUES ('A', 'b')"
        << "it lacks the columns \"Listing Address\", \"ETag\", \"Last Modified\", \"FTP Modified\", \"FTP Size\"";
    // The name FILES exists in the file, but as a view, and that must count as no table at all.
    QTest::newRow("no FILES table, but a view of that name")
        << int(Table::Files) << false << "CREATE TABLE NOTES (x); CREATE VIEW FILES AS SELECT x FROM NOTES"
        << "the file holds no valid FILES table (no such table: files.FILES)";
}

void TableFilesTest::foreignTablesAreRefusedUnchanged()
{
    QFETCH(int, table);
    QFETCH(bool, wal);
    QFETCH(QString, sql);
    QFETCH(QString, problem);
    const Table t = Table(table);
    Fixture fx;
    // Nothing is delivered in this test, so the foreign file stands alone in the folder.
    const QString path = fx.path(t);
    {
        Database other;
        QVERIFY(other.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        if (wal)
            QVERIFY(other.exec("PRAGMA journal_mode = WAL"));
        QVERIFY2(other.exec(sql.toUtf8().constData()), qPrintable(other.lastError()));
    }
    // Taken after the other connection has closed, when SQLite has removed the side files of the
    // WAL rows. The next check confirms that a single file is left.
    const QMap<QString, QByteArray> before = folderContents(fx.aliases.cica());
    QCOMPARE(before.keys(), QStringList{Fixture::fileName(t)});

    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(!cat.open(t));
    QVERIFY2(cat.lastError().startsWith(path + ": the file holds no valid "), qPrintable(cat.lastError()));
    QVERIFY2(cat.lastError().contains(problem), qPrintable(cat.lastError()));
    QVERIFY(!cat.isOpen(t));
    // Not switched to WAL, no side file made: the folder is as it was.
    QCOMPARE(folderContents(fx.aliases.cica()), before);
    // SQLite marks WAL with 2 in the file header and a rollback journal with 1. A refused table
    // keeps its mode in both directions.
    QCOMPARE(journalVersion(path), wal ? 2 : 1);
}

void TableFilesTest::tableOfTheDefinitionMadeElsewhereIsAccepted()
{
    // The same definition written by hand, in other letter case and spacing.
    Fixture fx;
    const QString path = fx.path(Table::Category);
    {
        Database other;
        QVERIFY(other.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        // SQLite keeps the text of a CREATE statement as typed, so comparing that text would
        // refuse this table. The definition has to be compared by its meaning.
        QVERIFY(other.exec("create table ctgry (\"source name\" text( 15 ) not null,"
                           " \"category name\" Text(80) not null, \"path name\" text(128) not null default '',"
                           " \"date time modified\" text(30) not null default '',"
                           " primary key (\"source name\", \"category name\")) without rowid"));
    }
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY2(cat.open(Table::Category), qPrintable(cat.lastError()));
    // A row is written and read back, to show that the accepted table can be used and not merely
    // opened.
    QVERIFY(CategoryTable(cat).put({source, "Games", "/g", ""}));
    QCOMPARE(CategoryTable(cat).ofSource(source)->size(), size_t(1));
}

void TableFilesTest::stoppedFirstStartIsCleanedUpAndCompleted()
{
    Fixture fx;
    const qint64 dead = deadPid();
    QProcess alive;
    // Lends its process id to the files of a running program. It has to live until deliver()
    // returns, so it is killed only after that.
    alive.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(alive.waitForStarted());
    const QString live = QString::number(alive.processId());
    const QString gone = QString::number(dead);
    // Process ids are used again, so a killed start may have had the number this process has now.
    // The file carrying it is expected to go, though its process is running.
    const QString self = QString::number(QCoreApplication::applicationPid());

    // What killed starts left: staging folder of earlier versions, tables and
    // an index file half-built under their own names, with side files.
    QVERIFY(QDir().mkpath(fx.path(".tarnwick-new")));
    QVERIFY(writeFile(fx.path(".tarnwick-new/SOURCE.DB"), "half"));
    QVERIFY(writeFile(fx.path(".tarnwick-new/SOURCE.DB-journal"), "half"));
    const QStringList leftovers{"SOURCE.DB.new-" + gone, "SOURCE.DB.new-" + gone + "-journal",
                                "CTGRY.DB.new-" + gone, "CTGRY.DB.new-" + gone + "-wal",
                                "FILES.DB.new-" + self + "-shm", "cicaindx.txt.new-" + gone,
                                "cicaindx-jan96.txt.new-" + gone};
    // Being built by a program that still runs, or not ours at all.
    const QStringList others{"FILES.DB.new-" + live, "FILES.DB.new-" + live + "-wal",
                             "notes.txt.new-" + gone, "SOURCE.DB.new-" + gone + "x",
                             "SOURCE.DB.old-" + gone};
    for (const QString &name : leftovers + others)
        QVERIFY(writeFile(fx.path(name), "left over"));

    QVERIFY(fx.deliver());
    alive.kill();
    alive.waitForFinished();

    // The leftovers are absent from this list, so the comparison below proves them removed as well
    // as the others kept.
    QStringList expected = others;
    expected << "CTGRY.DB" << "CTGRY.DB-shm" << "CTGRY.DB-wal" << "FILES.DB" << "FILES.DB-shm"
             << "FILES.DB-wal" << "SOURCE.DB" << "cicaindx-jan96.txt" << "cicaindx.txt" << "simtelix.txt"
             << "aminet" << "ifarchive" << "taygeta";
    expected.sort();
    // Hidden entries are included, or a remaining .tarnwick-new folder would be missed. Both lists
    // are sorted the same way, because entryList has an order of its own.
    QStringList found = QDir(fx.aliases.cica()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    found.sort();
    QCOMPARE(found, expected);
    // The half-built copy said "left over"; the delivered file must hold the full sample.
    QCOMPARE(readAll(fx.path("cicaindx.txt")), readAll(QFINDTESTDATA("../../data/cicaindx.txt")));
    TableFilesCatalogue cat(fx.aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        QVERIFY2(cat.open(t), qPrintable(cat.lastError()));
    QCOMPARE(SourceTable(cat).all()->size(), size_t(6));
}

void TableFilesTest::deliveryNeverOverwritesAnIndexFile()
{
    // SOURCE.DB is gone (the user deleted it, or the first start was stopped
    // before it): delivered again, but the user's index file stays his.
    Fixture fx;
    QVERIFY(writeFile(fx.path("cicaindx.txt"), "the user's own index"));
    QVERIFY(fx.deliver());
    QCOMPARE(readAll(fx.path("cicaindx.txt")), QByteArray("the user's own index"));
    // The choice is made file by file: cicaindx.txt is kept while simtelix.txt, which was missing,
    // is delivered.
    QCOMPARE(readAll(fx.path("simtelix.txt")), readAll(QFINDTESTDATA("../../data/simtelix.txt")));
    QVERIFY(QFile::exists(fx.path(Table::Source)));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TableFilesTest)
#include "tst_tablefiles.moc"
