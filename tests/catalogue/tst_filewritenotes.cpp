/*
 * Writes to the FILES table from outside, through the sqlite3 program, and checks which categories
 * get noted and when stored block counts give way to a count of the rows. Before each test init()
 * makes a catalogue of two categories in a temporary directory. reopen() puts a new catalogue
 * object over the same files, so a test can let the other program write while no catalogue is
 * open; open(Table::Files) then comes before notes or counts are read. The notes are read straight
 * from FILESWRITTEN, the counts through FileListQuery.
 */
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"
#include "tests/support/SqliteTool.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarnwick;

namespace {
const QString source = QStringLiteral("CICA/Windows");
const QString pathA = QStringLiteral("/ftp/a");
const QString pathB = QStringLiteral("/ftp/b");
// More than the eight files that reopen() sets as a block's limit, so one category does not fit in
// one block.
constexpr int filesEach = 30;

// Record i is dated i days after 1 January 1994 and named by its number in four digits: 3 gives
// f0003.zip of 4 January, which the SQL below picks out by name. The tests pass 99 for a file that
// init() has not added.
FileRecord fileRecord(const QString &path, int i)
{
    FileRecord r;
    r.sourceName = source;
    r.pathName = path;
    r.date = QDate(1994, 1, 1).addDays(i);
    r.fileName = QStringLiteral("f%1.zip").arg(i, 4, 10, QLatin1Char('0'));
    return r;
}
} // namespace

// Other programs' writes to FILES leave notes of their categories, so that
// only those are counted before their blocks are relied on.
class FileWriteNotesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void otherProgramsWritesNoteTheirCategories_data();
    void otherProgramsWritesNoteTheirCategories();
    void tarnwicksOwnWritesLeaveNoNote();
    void theNextWriteChecksANotedCategoryAndDropsItsNote();
    void blocksAreCountedOnlyWhenNoted_data();
    void blocksAreCountedOnlyWhenNoted();

private:
    void reopen();
    QString filesDb() const { return QDir(dir_->path()).filePath(QStringLiteral("FILES.DB")); }
    // The categories noted, as "path,path" in key order.
    QString notes();
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TableFilesCatalogue> cat_;
};

void FileWriteNotesTest::init()
{
    if (testing::sqliteTool().isEmpty())
        QSKIP("the sqlite3 program is not installed (scripts/setup installs it)");
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    reopen();
    QVERIFY(cat_->create(Table::Files));
    QVERIFY(cat_->open(Table::Files));
    FileTable table(*cat_);
    // Added for each of the 60 records also shows that the catalogue began empty.
    Transaction transaction(*cat_);
    for (const QString &path : {pathA, pathB})
        for (int i = 0; i < filesEach; ++i)
            QCOMPARE(table.markOrAdd(fileRecord(path, i)), FileTable::Mark::Added);
    QVERIFY(transaction.commit());
}

void FileWriteNotesTest::reopen()
{
    // The new object is made before the assignment destroys the old one, so a test that needs the
    // files closed in between resets cat_ first.
    cat_ = std::make_unique<TableFilesCatalogue>(Aliases(dir_->path(), dir_->path()));
    cat_->fileBlocks().setMaxFiles(8);
}

void FileWriteNotesTest::cleanup()
{
    // The catalogue goes before the directory that holds its files, so that they are closed when
    // the directory is removed.
    cat_.reset();
    dir_.reset();
}

QString FileWriteNotesTest::notes()
{
    // group_concat gives one row even when there are no notes, and its NULL reads as an empty
    // text. The words in brackets come back only when the query yields no row, and no test expects
    // them.
    Statement q = cat_->database().prepare(
        "SELECT group_concat(\"Path Name\", ',') FROM (SELECT \"Path Name\" FROM files.FILESWRITTEN"
        " ORDER BY \"Source Name\", \"Path Name\")");
    return q.step() == SQLITE_ROW ? q.text(0) : QStringLiteral("(no notes)");
}

void FileWriteNotesTest::otherProgramsWritesNoteTheirCategories_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("noted");
    const QString a = QStringLiteral(" WHERE \"Path Name\" = '/ftp/a' AND \"File Name\" = 'f0003.zip'");
    QTest::newRow("a file added") << QStringLiteral("INSERT INTO FILES VALUES ('%1', '/ftp/b', '1999-01-01', "
                                                    "'x.zip', 0, '')")
                                         .arg(source)
                                  << pathB;
    QTest::newRow("a file made new") << QStringLiteral("UPDATE FILES SET \"Seen In Last Upload\" = 0") + a << pathA;
    // A move touches two categories, the one left and the one entered, so both are noted.
    QTest::newRow("a file moved to another category")
        << QStringLiteral("UPDATE FILES SET \"Path Name\" = '/ftp/c'") + a << QStringLiteral("/ftp/a,/ftp/c");
    QTest::newRow("a file deleted") << QStringLiteral("DELETE FROM FILES") + a << pathA;
    // Thirty rows go from each category, yet each category is noted once.
    QTest::newRow("every file deleted") << QStringLiteral("DELETE FROM FILES") << QStringLiteral("/ftp/a,/ftp/b");
    QTest::newRow("the blocks changed, not the rows")
        << QStringLiteral("UPDATE FILEBLOCKS SET \"Files\" = \"Files\" + 1") << QString();
}

void FileWriteNotesTest::otherProgramsWritesNoteTheirCategories()
{
    QFETCH(QString, sql);
    QFETCH(QString, noted);
    // The 60 files that init() added have left no note, so what is noted below comes from the
    // tool's write alone.
    QCOMPARE(notes(), QString());
    const QString failure = testing::runSqliteTool(filesDb(), sql);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(notes(), noted);
}

void FileWriteNotesTest::tarnwicksOwnWritesLeaveNoNote()
{
    FileTable table(*cat_);
    // Record 0 is there already and is marked, 99 is new and is added, and then the whole source
    // is deleted: three kinds of write, none of them noted.
    QCOMPARE(table.markOrAdd(fileRecord(pathA, 0)), FileTable::Mark::Marked);
    QCOMPARE(table.markOrAdd(fileRecord(pathB, 99)), FileTable::Mark::Added);
    QVERIFY(table.deleteSource(source));
    QCOMPARE(notes(), QString());
}

void FileWriteNotesTest::theNextWriteChecksANotedCategoryAndDropsItsNote()
{
    cat_.reset();
    QString failure = testing::runSqliteTool(
        filesDb(), QStringLiteral("INSERT INTO FILES VALUES ('%1', '/ftp/a', '1994-01-02', 'between.zip', 0, '')")
                       .arg(source));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    reopen();
    QVERIFY(cat_->open(Table::Files));
    // Opening the catalogue leaves the note in place; the write below is what drops it.
    QCOMPARE(notes(), pathA);
    FileTable table(*cat_);
    QCOMPARE(table.markOrAdd(fileRecord(pathA, 99)), FileTable::Mark::Added);
    QCOMPARE(notes(), QString());
    // The blocks were made anew from the rows: the list counts them right.
    FileListQuery query(*cat_);
    query.setCategory(source, pathA);
    // The 30 files of init(), between.zip from the other program and f0099.zip make 32.
    QCOMPARE(query.count(), std::optional<qint64>(filesEach + 2));
}

void FileWriteNotesTest::blocksAreCountedOnlyWhenNoted_data()
{
    // Each case first changes a block's count, which no write to FILES
    // notes: what the list then counts tells whether it counted the rows.
    QTest::addColumn<QString>("sql");
    // With 30 rows in the category, 31 means that the raised block count was used, and 30 or 29
    // that the rows were counted.
    QTest::addColumn<qint64>("countA");
    QTest::newRow("nothing else written: the blocks are trusted") << QString() << qint64(filesEach + 1);
    QTest::newRow("another category written") << QStringLiteral("DELETE FROM FILES WHERE \"Path Name\" = '/ftp/b'")
                                              << qint64(filesEach + 1);
    // One row of 30 is gone, so 29 can only come from the rows: the raised blocks would give 31,
    // or 30 had they been lowered by one.
    QTest::newRow("the category written: counted")
        << QStringLiteral("DELETE FROM FILES WHERE \"Path Name\" = '/ftp/a' AND \"File Name\" = 'f0001.zip'")
        << qint64(filesEach - 1);
    // No row of FILES changes here. With the trigger for deletions gone, an empty table of notes
    // no longer proves that nothing was written, so the rows are counted.
    QTest::newRow("notes not kept (an older file): counted")
        << QStringLiteral("DROP TRIGGER FILES_WRITTEN_DELETE") << qint64(filesEach);
    QTest::newRow("the notes' table gone: counted") << QStringLiteral("DROP TABLE FILESWRITTEN") << qint64(filesEach);
}

void FileWriteNotesTest::blocksAreCountedOnlyWhenNoted()
{
    QFETCH(QString, sql);
    QFETCH(qint64, countA);
    // The catalogue is closed during the outside writes, so the object made by reopen() has to
    // decide from what the file holds.
    cat_.reset();
    QString failure = testing::runSqliteTool(
        filesDb(), QStringLiteral("UPDATE FILEBLOCKS SET \"Files\" = \"Files\" + 1 WHERE \"Path Name\" = '/ftp/a'"
                                  " AND \"Date\" = ''"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (!sql.isEmpty()) {
        failure = testing::runSqliteTool(filesDb(), sql);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    reopen();
    QVERIFY(cat_->open(Table::Files));
    FileListQuery query(*cat_);
    query.setCategory(source, pathA);
    QCOMPARE(query.count(), std::optional<qint64>(countA));
}

QTEST_GUILESS_MAIN(FileWriteNotesTest)
#include "tst_filewritenotes.moc"
