/*
 * Checks that the blocks kept for a category, each with a starting key, a number of files and a
 * number of new ones, stay in step with the rows of FILES. Rows are added, marked, deleted, rolled
 * back or changed by plain SQL, and verifyBlocks() then reads them past the blocks and compares.
 * FileTable does the writing and FileListQuery gives the reader's count. Each test works on a new
 * folder with a limit of eight files per block, which has to be set again whenever the catalogue
 * is reopened.
 */
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"
#include "tests/support/SqliteTool.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace tarnwick;

namespace {
const QString source = QStringLiteral("CICA/Windows");
const QString path = QStringLiteral("/ftp/pub/win3/desk");
// Kept small so that a few files already fill a block: 200 files need at least 25 of them.
constexpr qint64 blockFiles = 8;

struct Row {
    QByteArray date;
    QByteArray name;
    bool isNew;
};

// The category's rows in key order, read past the blocks.
std::vector<Row> rowsOf(TableFilesCatalogue &cat, const QString &sourceName = source)
{
    // Only a seen value of exactly 0 makes a row new: for NULL the comparison gives NULL, not 1,
    // and the row counts as not new.
    Statement q = cat.database().prepare(
        "SELECT \"Date\", \"File Name\", \"Seen In Last Upload\" = 0 FROM files.FILES"
        " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 ORDER BY \"Date\", \"File Name\"");
    q.bind(1, sourceName).bind(2, path);
    std::vector<Row> rows;
    while (q.step() == SQLITE_ROW)
        rows.push_back({q.text(0).toUtf8(), q.text(1).toUtf8(), q.integer(2) == 1});
    return rows;
}

// Every block against the rows it stands for: its first key is the key of
// the row at its place, it counts the rows up to the next block's and the
// new ones among them, and none is larger than allowed.
void verifyBlocks(TableFilesCatalogue &cat, const QString &sourceName = source)
{
    const std::vector<Row> rows = rowsOf(cat, sourceName);
    const auto blocks = fileblocks::load(cat.database(), sourceName, path);
    // A failed check ends this helper only; the calling test is marked as failed but runs on.
    QVERIFY(blocks);
    if (rows.empty()) {
        QVERIFY(blocks->empty());
        return;
    }
    QVERIFY(!blocks->empty());
    // The first block starts at the blank key, not at the key of the first row, so a file that
    // sorts before all others still falls into a block.
    QCOMPARE(blocks->front().date, QByteArray());
    QCOMPARE(blocks->front().fileName, QByteArray());
    // Index of the current block's first row. With 12 rows in blocks of 8 and 4 it goes 0, 8, 12:
    // the second block must start with the key of row 8, and the end value equals the number of
    // rows.
    size_t at = 0;
    for (size_t i = 0; i < blocks->size(); ++i) {
        const FileBlock &block = (*blocks)[i];
        if (i > 0) {
            QVERIFY2(at < rows.size(), "a block past the last row");
            QCOMPARE(block.date, rows[at].date);
            QCOMPARE(block.fileName, rows[at].name);
            QVERIFY(block.files > 0);
        }
        QVERIFY2(block.files <= blockFiles, qPrintable(QString::number(block.files)));
        const size_t end = at + size_t(block.files);
        QVERIFY(end <= rows.size());
        if (i + 1 < blocks->size()) {
            const FileBlock &next = (*blocks)[i + 1];
            QVERIFY(end < rows.size());
            QCOMPARE(rows[end].date, next.date);
            QCOMPARE(rows[end].name, next.fileName);
        }
        qint64 newRows = 0;
        for (size_t r = at; r < end; ++r)
            newRows += rows[r].isNew;
        QCOMPARE(block.newFiles, newRows);
        at = end;
    }
    QCOMPARE(at, rows.size());
}

FileRecord fileRecord(int i, const QDate &date)
{
    FileRecord r;
    r.sourceName = source;
    r.pathName = path;
    r.date = date;
    r.fileName = QStringLiteral("f%1.zip").arg(i, 4, 10, QLatin1Char('0'));
    return r;
}

// `count` files: names rising with i; dates in the order asked for.
std::vector<FileRecord> files(const QString &order, int count)
{
    std::vector<FileRecord> list;
    // A fixed seed, so that a failing order comes back the same on the next run.
    QRandomGenerator random(7);
    for (int i = 0; i < count; ++i) {
        // Three files share a date, so keys rise with i. Descending counts back from the end: with
        // 200 files, file 0 lies 66 days after the start and file 199 on it. Random draws from 20
        // dates only, so many files share one.
        QDate date = QDate(1994, 1, 1).addDays(i / 3);
        if (order == u"descending")
            date = QDate(1994, 1, 1).addDays((count - i) / 3);
        else if (order == u"random")
            date = QDate(1994, 1, 1).addDays(random.bounded(20));
        else if (order == u"blank")
            date = i % 4 == 0 ? QDate() : QDate(1995, 2, 1);
        list.push_back(fileRecord(i, date));
        // File 8 falls on a blank date, so its whole key is blank, the same as the first block's
        // starting key. File 5 has a blank name on 1995-02-01.
        if (order == u"blank" && (i == 5 || i == 8))
            list.back().fileName.clear(); // both keys of the blank date

    }
    if (order == u"random")
        std::shuffle(list.begin(), list.end(), random);
    return list;
}
} // namespace

// Qt Test calls init() and cleanup() around each test and each row of its data, so every one
// starts with an empty FILES table in a new folder.
class FileBlocksTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void blocksFollowTheRows_data();
    void blocksFollowTheRows();
    void rolledBackWorkLeavesTheBlocksAsCommitted();
    void callsOutsideATransactionKeepTheBlocks();
    void aTableWithoutBlocksIsCountedThenGetsThem();
    void deletingRowsDeletesTheirBlocks();
    void aForeignBlocksTableIsMadeAnew();
    void rowsTheSqliteToolWroteAreCountedAnewByTheNextWrite_data();
    void rowsTheSqliteToolWroteAreCountedAnewByTheNextWrite();

private:
    void reopen();
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TableFilesCatalogue> cat_;
};

void FileBlocksTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    reopen();
    QVERIFY(cat_->create(Table::Files));
    QVERIFY(cat_->open(Table::Files));
}

// Makes a new catalogue on the same folder with no table open yet; the caller opens or creates it.
// The block limit is set on the catalogue object and does not carry over. The new catalogue is
// made before the assignment destroys the old one.
void FileBlocksTest::reopen()
{
    cat_ = std::make_unique<TableFilesCatalogue>(Aliases(dir_->path(), dir_->path()));
    cat_->fileBlocks().setMaxFiles(blockFiles);
}

void FileBlocksTest::cleanup()
{
    cat_.reset();
    dir_.reset();
}

void FileBlocksTest::blocksFollowTheRows_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("commitEvery");
    QTest::addColumn<int>("seenAgain"); // files of the list imported a second time

    QTest::newRow("one file") << "ascending" << 1 << 100 << 0;
    QTest::newRow("exactly one full block") << "ascending" << int(blockFiles) << 100 << 0;
    QTest::newRow("one past a block") << "ascending" << int(blockFiles) + 1 << 100 << 0;
    QTest::newRow("keys rising") << "ascending" << 200 << 1000 << 0;
    QTest::newRow("keys falling") << "descending" << 200 << 1000 << 0;
    QTest::newRow("keys at random") << "random" << 300 << 1000 << 0;
    QTest::newRow("blank dates and names") << "blank" << 120 << 1000 << 0;
    // 300 files make 42 commits on the way; the 6 left over go with the last one.
    QTest::newRow("a commit every 7 files") << "random" << 300 << 7 << 0;
    QTest::newRow("all found again") << "random" << 300 << 50 << 300;
    QTest::newRow("some found again") << "random" << 300 << 1000 << 111;
}

void FileBlocksTest::blocksFollowTheRows()
{
    QFETCH(QString, order);
    QFETCH(int, count);
    QFETCH(int, commitEvery);
    QFETCH(int, seenAgain);
    const std::vector<FileRecord> list = files(order, count);
    FileTable table(*cat_);
    // Held in an optional because a transaction ends with its object: emplace() destroys the
    // committed one and begins the next on the same catalogue.
    std::optional<Transaction> transaction(std::in_place, *cat_);
    QVERIFY(*transaction);
    int done = 0;
    auto step = [&] {
        if (++done % commitEvery == 0) {
            QVERIFY(transaction->commit());
            transaction.emplace(*cat_);
        }
    };
    for (const FileRecord &r : list) {
        QCOMPARE(table.markOrAdd(r), FileTable::Mark::Added);
        step();
    }
    for (int i = 0; i < seenAgain; ++i) {
        // Steps of 7 scatter the marks over the list. 7 and 300 have no common factor, so 300
        // steps reach each file once and none is marked twice, which would answer Unchanged.
        QCOMPARE(table.markOrAdd(list[size_t(i * 7 % count)]), FileTable::Mark::Marked);
        step();
    }
    QVERIFY(transaction->commit());
    verifyBlocks(*cat_);

    // The reader's count is the blocks' sum, and the same in a new connection.
    reopen();
    QVERIFY(cat_->open(Table::Files));
    FileListQuery query(*cat_);
    query.setCategory(source, path);
    QCOMPARE(query.count(), std::optional<qint64>(count));
}

void FileBlocksTest::rolledBackWorkLeavesTheBlocksAsCommitted()
{
    const std::vector<FileRecord> list = files(QStringLiteral("random"), 80);
    // The same FileTable is used before and after the rollback, so block counts still held in
    // memory from the undone work would spoil the later write.
    FileTable table(*cat_);
    {
        Transaction first(*cat_);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(table.markOrAdd(list[size_t(i)]), FileTable::Mark::Added);
        QVERIFY(first.commit());
    }
    {
        Transaction undone(*cat_);
        for (int i = 50; i < 80; ++i)
            QCOMPARE(table.markOrAdd(list[size_t(i)]), FileTable::Mark::Added);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(table.markOrAdd(list[size_t(i)]), FileTable::Mark::Marked);
        undone.rollback();
    }
    QCOMPARE(rowsOf(*cat_).size(), size_t(50));
    verifyBlocks(*cat_);

    // The same work again, now committed, counts once.
    {
        Transaction again(*cat_);
        for (int i = 50; i < 80; ++i)
            QCOMPARE(table.markOrAdd(list[size_t(i)]), FileTable::Mark::Added);
        QVERIFY(again.commit());
    }
    verifyBlocks(*cat_);
}

void FileBlocksTest::callsOutsideATransactionKeepTheBlocks()
{
    FileTable table(*cat_);
    const std::vector<FileRecord> list = files(QStringLiteral("random"), 30);
    for (const FileRecord &r : list)
        QCOMPARE(table.markOrAdd(r), FileTable::Mark::Added);
    QCOMPARE(table.markOrAdd(list[3]), FileTable::Mark::Marked);
    // Nothing changes here, so the block must not lose a second new file: 29 of the 30 stay new.
    QCOMPARE(table.markOrAdd(list[3]), FileTable::Mark::Unchanged);
    QVERIFY(!cat_->inTransaction());
    verifyBlocks(*cat_);
}

void FileBlocksTest::aTableWithoutBlocksIsCountedThenGetsThem()
{
    // Rows written past the blocks, as by a program that keeps none; one of
    // them is neither new nor seen.
    Statement raw = cat_->database().prepare(
        "INSERT INTO files.FILES (\"Source Name\", \"Path Name\", \"Date\", \"File Name\","
        " \"Seen In Last Upload\") VALUES (?1, ?2, '1993-05-0' || (?3 % 9 + 1), 'raw' || ?3, ?3 % 3)");
    // File i gets a date from 1993-05-01 to 1993-05-09 by i % 9 and the seen value i % 3; for i =
    // 4 that is 1993-05-05, raw4 and 1.
    for (int i = 0; i < 40; ++i) {
        raw.bind(1, source).bind(2, path).bind(3, qint64(i));
        QVERIFY(raw.run());
    }
    QVERIFY(cat_->database().exec("UPDATE files.FILES SET \"Seen In Last Upload\" = NULL"
                                  " WHERE \"File Name\" = 'raw4'"));
    QCOMPARE(fileblocks::load(cat_->database(), source, path)->size(), size_t(0));
    FileListQuery query(*cat_);
    query.setCategory(source, path);
    QCOMPARE(query.count(), std::optional<qint64>(40));
    QVERIFY(query.knownRows().empty());

    // The next write to the category gives it blocks for every row.
    FileTable table(*cat_);
    const std::vector<FileRecord> list = files(QStringLiteral("random"), 25);
    for (const FileRecord &r : list)
        QCOMPARE(table.markOrAdd(r), FileTable::Mark::Added);
    FileRecord raw4 = fileRecord(0, QDate(1993, 5, 5));
    raw4.fileName = QStringLiteral("raw4");
    // A NULL counts as not yet seen, so the call marks the row. It was not among the new ones, so
    // marking it must not lower the block's new count.
    QCOMPARE(table.markOrAdd(raw4), FileTable::Mark::Marked);
    verifyBlocks(*cat_);
    QCOMPARE(query.count(), std::optional<qint64>(65));
    QVERIFY(!query.knownRows().empty());

    // Rows changed past the blocks again: counted anew on request.
    QVERIFY(cat_->database().exec("UPDATE files.FILES SET \"Seen In Last Upload\" = 0"));
    QVERIFY(table.rebuildBlocks(source, path));
    verifyBlocks(*cat_);
}

void FileBlocksTest::deletingRowsDeletesTheirBlocks()
{
    FileTable table(*cat_);
    const std::vector<FileRecord> list = files(QStringLiteral("random"), 50);
    {
        Transaction transaction(*cat_);
        for (const FileRecord &r : list) {
            QCOMPARE(table.markOrAdd(r), FileTable::Mark::Added);
            FileRecord other = r;
            // The same dates and names under a second source, which a deletion without regard to
            // the source would hit.
            other.sourceName = QStringLiteral("SimTel/Win3");
            QCOMPARE(table.markOrAdd(other), FileTable::Mark::Added);
        }
        QVERIFY(transaction.commit());
    }
    QVERIFY(table.deleteSource(source));
    verifyBlocks(*cat_);
    QCOMPARE(rowsOf(*cat_, QStringLiteral("SimTel/Win3")).size(), size_t(50));
    verifyBlocks(*cat_, QStringLiteral("SimTel/Win3"));

    // A new start of the deleted source's category.
    QCOMPARE(table.markOrAdd(list[0]), FileTable::Mark::Added);
    verifyBlocks(*cat_);
    QVERIFY(table.deleteAll());
    verifyBlocks(*cat_);
    verifyBlocks(*cat_, QStringLiteral("SimTel/Win3"));
}

void FileBlocksTest::aForeignBlocksTableIsMadeAnew()
{
    // Has the name of the blocks table but a single column x. Reading must get past it, and the
    // first write puts a proper table in its place.
    QVERIFY(cat_->database().exec("CREATE TABLE files.FILEBLOCKS (x)"));
    QVERIFY(cat_->database().exec("INSERT INTO files.FILEBLOCKS VALUES (1)"));
    FileListQuery query(*cat_);
    query.setCategory(source, path);
    QCOMPARE(query.count(), std::optional<qint64>(0)); // counted past it
    FileTable table(*cat_);
    for (const FileRecord &r : files(QStringLiteral("ascending"), 20))
        QVERIFY2(table.markOrAdd(r) == FileTable::Mark::Added, qPrintable(cat_->lastError()));
    verifyBlocks(*cat_);
    QCOMPARE(query.count(), std::optional<qint64>(20));
}

void FileBlocksTest::rowsTheSqliteToolWroteAreCountedAnewByTheNextWrite_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("sameConnection"); // the writer's connection stayed open meanwhile

    const QString where = QStringLiteral(" WHERE \"File Name\" = 'f0020.zip'");
    // The SQL runs on FILES.DB by itself, so the table has no files. prefix. The insert names no
    // columns and relies on their order: source, path, date, name, seen, description. Changing the
    // seen value leaves the number of rows as it was, so a check of the row count alone would not
    // notice it.
    const struct {
        const char *name;
        QString sql;
    } writes[] = {
        {"a file added", QStringLiteral("INSERT INTO FILES VALUES ('%1', '%2', '1994-01-05', 'added.zip', 1, '')")
                             .arg(source, path)},
        {"a file deleted", QStringLiteral("DELETE FROM FILES") + where},
        {"a block's first file deleted", QStringLiteral("DELETE FROM FILES WHERE \"File Name\" = 'f0000.zip'")},
        {"a file's key changed", QStringLiteral("UPDATE FILES SET \"Date\" = '1999-01-01'") + where},
        {"a file made new", QStringLiteral("UPDATE FILES SET \"Seen In Last Upload\" = 0") + where},
        {"every file deleted", QStringLiteral("DELETE FROM FILES")},
    };
    for (const auto &write : writes) {
        QTest::addRow("%s, a new connection", write.name) << write.sql << false;
        QTest::addRow("%s, the same connection", write.name) << write.sql << true;
    }
}

void FileBlocksTest::rowsTheSqliteToolWroteAreCountedAnewByTheNextWrite()
{
    QFETCH(QString, sql);
    QFETCH(bool, sameConnection);
    if (testing::sqliteTool().isEmpty())
        QSKIP("the sqlite3 program is not installed (scripts/setup installs it)");
    const std::vector<FileRecord> list = files(QStringLiteral("ascending"), 40);
    {
        FileTable table(*cat_);
        Transaction transaction(*cat_);
        for (const FileRecord &r : list)
            QCOMPARE(table.markOrAdd(r), FileTable::Mark::Added);
        QVERIFY(transaction.commit());
        // Seen again in a transaction of its own, which the writer's blocks
        // were checked for; one stays new.
        Transaction again(*cat_);
        // Starts at 1, so f0000.zip is the one still new; deleting it changes the new count as
        // well as the first row.
        for (size_t i = 1; i < list.size(); ++i)
            QCOMPARE(table.markOrAdd(list[i]), FileTable::Mark::Marked);
        QVERIFY(again.commit());
    }
    verifyBlocks(*cat_);
    if (!sameConnection)
        cat_.reset();
    const QString failure = testing::runSqliteTool(QDir(dir_->path()).filePath(QStringLiteral("FILES.DB")), sql);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (!sameConnection) {
        reopen();
        QVERIFY(cat_->open(Table::Files));
    }
    FileTable table(*cat_);
    // Sorts right after f0026.zip of the same date, in the middle of the list unless that was
    // emptied. The check then covers all blocks, not just the one written to.
    FileRecord later = fileRecord(99, QDate(1994, 1, 9));
    QCOMPARE(table.markOrAdd(later), FileTable::Mark::Added);
    verifyBlocks(*cat_);
}

// Runs with a QCoreApplication, as no window is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(FileBlocksTest)
#include "tst_fileblocks.moc"
