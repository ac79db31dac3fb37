/*
 * Writes two categories through FileTable, which keeps file blocks for them, copies each by plain
 * SQL to a path that has none, and puts the same questions to both. Qt Test calls initTestCase
 * first; it fills the one catalogue the tests share. The tests only read it, each through a model
 * or query of its own, so their order does not matter. The data slots choose the path, and for the
 * reading test the order of the rows too. Expected answers come from FileTable::ofCategory or from
 * sparseNew, not from the query being tested.
 */
#include "browser/FileListModel.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"
#include "tests/support/Records.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::testing::addFile;
using tarnwick::testing::fileRecord;

// The file list over the table files' file blocks (see FileBlocks.h): pages
// read from the blocks' first rows, previousNew and the place of a row found
// through them, each against the same rows without blocks (a table written
// before they were kept), which are counted and read the long way.
namespace {
const QString source = QStringLiteral("CICA/Windows");
// Key order by number: dates repeat and some are blank; every seventh is new.
const QString bigPath = QStringLiteral("/ftp/pub/win3/util");
const QString bigUnblocked = QStringLiteral("/ftp/pub/win3/util-unblocked");
constexpr int bigRows = 5000;
// Key order by number, new only at these rows.
const QString sparsePath = QStringLiteral("/ftp/pub/win3/sparse");
const QString sparseUnblocked = QStringLiteral("/ftp/pub/win3/sparse-unblocked");
constexpr int sparseRows = 3000;
// Must stay ascending, as previousNewFromEveryRow takes the last entry below its row. The first
// and last rows are here, two neighbours at the block size, and a long stretch without new files
// between 700 and 1951.
const QList<int> sparseNew{0, 64, 65, 700, 1951, 2999};
// Small blocks, so that the categories have many.
constexpr qint64 blockFiles = 64;
} // namespace

class FileListBlocksTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEveryRowInKeyOrder_data();
    void readsEveryRowInKeyOrder();
    void previousNewFromEveryRow_data();
    void previousNewFromEveryRow();
    void placeOfEveryRow_data();
    void placeOfEveryRow();

private:
    void copyWithoutBlocks(const QString &from, const QString &to);

    // Declared before catalogue_, so that the catalogue is destroyed, and its files let go, before
    // the directory is removed.
    QTemporaryDir dir_;
    std::unique_ptr<TableFilesCatalogue> catalogue_;
};

// Goes past FileTable, so rows arrive but no blocks are recorded for them. It selects by path
// alone, which is enough while one source uses these paths. A failing QVERIFY leaves only this
// function; the caller goes on.
void FileListBlocksTest::copyWithoutBlocks(const QString &from, const QString &to)
{
    Statement copy = catalogue_->database().prepare(
        "INSERT INTO files.FILES SELECT \"Source Name\", ?2, \"Date\", \"File Name\","
        " \"Seen In Last Upload\", \"Description\" FROM files.FILES WHERE \"Path Name\" = ?1");
    copy.bind(1, from).bind(2, to);
    QVERIFY(copy.run());
}

void FileListBlocksTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    catalogue_ = std::make_unique<TableFilesCatalogue>(Aliases(dir_.path(), dir_.path()));
    // Set before the first file is added, since the blocks come into being as addFile writes.
    catalogue_->fileBlocks().setMaxFiles(blockFiles);
    QVERIFY(catalogue_->create(Table::Files));
    QVERIFY(catalogue_->open(Table::Files));
    Transaction transaction(*catalogue_);
    QVERIFY(transaction);
    FileTable files(*catalogue_);
    const QDate start(1993, 1, 1);
    for (int i = 0; i < bigRows; ++i) {
        // The multiplier spreads neighbouring numbers over 1200 days: 1 gives day 719, 2 gives day
        // 238. Numbers 1200 apart share a date, so the name has to settle their order.
        const QDate date = i % 97 == 0 ? QDate() : start.addDays((i * 7919) % 1200);
        QVERIFY(addFile(files, fileRecord(source, bigPath, date, QStringLiteral("f%1.zip").arg(i, 5, 10, QLatin1Char('0')),
                                          QStringLiteral("Description %1").arg(i)),
                        i % 7 == 0));
    }
    for (int i = 0; i < sparseRows; ++i)
        QVERIFY(addFile(files,
                        fileRecord(source, sparsePath, QDate(1990, 1, 1).addDays(i / 10),
                                   QStringLiteral("s%1.zip").arg(i, 5, 10, QLatin1Char('0'))),
                        sparseNew.contains(i)));
    copyWithoutBlocks(bigPath, bigUnblocked);
    copyWithoutBlocks(sparsePath, sparseUnblocked);
    QVERIFY(transaction.commit());
    // More than 50 blocks for 5000 files means fewer than 100 files each on average, so the small
    // limit took effect. The copy must have none, or both paths would test the same thing.
    QVERIFY(fileblocks::load(catalogue_->database(), source, bigPath)->size() > 50);
    QVERIFY(fileblocks::load(catalogue_->database(), source, bigUnblocked)->empty());
}

void FileListBlocksTest::readsEveryRowInKeyOrder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("order");
    for (const QString &path : {bigPath, bigUnblocked}) {
        const char *kind = path == bigPath ? "blocks" : "no blocks";
        QTest::addRow("%s, forward", kind) << path << "forward";
        QTest::addRow("%s, backward", kind) << path << "backward";
        QTest::addRow("%s, random jumps", kind) << path << "random";
        QTest::addRow("%s, block edges", kind) << path << "blockEdges";
    }
}

void FileListBlocksTest::readsEveryRowInKeyOrder()
{
    QFETCH(QString, path);
    QFETCH(QString, order);
    const auto expected = FileTable(*catalogue_).ofCategory(source, path);
    QVERIFY(expected);
    QCOMPARE(int(expected->size()), bigRows);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(source, path));
    QCOMPARE(model.rowCount(), bigRows);
    QList<int> rows;
    if (order == u"forward") {
        for (int r = 0; r < bigRows; ++r)
            rows << r;
    } else if (order == u"backward") {
        for (int r = bigRows - 1; r >= 0; --r)
            rows << r;
    } else if (order == u"random") {
        QRandomGenerator random(42);
        for (int i = 0; i < 3000; ++i)
            rows << int(random.bounded(bigRows));
    } else {
        // Each a page away from the last, so none is read from a page before.
        qint64 first = 0;
        // Taken from bigPath for the copy too, which has no blocks to ask for edges; its rows are
        // the same.
        const auto blocks = fileblocks::load(catalogue_->database(), source, bigPath);
        QVERIFY(blocks);
        for (const FileBlock &block : *blocks) {
            // First row, the row before it and the last row. A first block of 64 files gives 0, -1
            // and 63; the -1 is skipped below.
            rows << int(first) << int(first) - 1 << int(first + block.files) - 1;
            first += block.files;
        }
    }
    for (int r : rows) {
        if (r < 0 || r >= bigRows)
            continue;
        const std::optional<FileListRow> row = model.rowAt(r);
        QVERIFY2(row, qPrintable(QString::number(r)));
        const FileRecord &want = (*expected)[size_t(r)];
        QCOMPARE(row->key.fileName, want.fileName);
        QCOMPARE(row->key.date, dateKey(want.date));
        QCOMPARE(row->seenInLastUpload, want.seenInLastUpload);
    }
}

void FileListBlocksTest::previousNewFromEveryRow_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("blocks") << sparsePath;
    QTest::newRow("no blocks") << sparseUnblocked;
}

void FileListBlocksTest::previousNewFromEveryRow()
{
    QFETCH(QString, path);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(source, path));
    QCOMPARE(model.rowCount(), sparseRows);
    for (int row = sparseRows - 1; row >= 0; --row) {
        // The starting row itself does not count: from 65 the answer is 64, from 64 it is 0, and
        // from 0 there is none, kept as -1.
        int expected = -1;
        for (int n : sparseNew)
            if (n < row)
                expected = n;
        const Lookup<FileLocation> found = model.query().previousNew(model.rowAt(row)->key, row);
        // A failed read must not pass for "no new file before this one", which is a valid answer
        // at row 0.
        QVERIFY(!found.isFailed());
        QVERIFY2((found ? int(found->row) : -1) == expected,
                 qPrintable(QStringLiteral("from row %1: %2").arg(row).arg(found ? found->row : -1)));
        if (found)
            QCOMPARE(found->key, model.rowAt(expected)->key);
    }
}

void FileListBlocksTest::placeOfEveryRow_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("blocks") << bigPath;
    QTest::newRow("no blocks") << bigUnblocked;
}

void FileListBlocksTest::placeOfEveryRow()
{
    // A file found elsewhere (Find in Catalogue) is shown at its row.
    QFETCH(QString, path);
    const auto expected = FileTable(*catalogue_).ofCategory(source, path);
    FileListQuery query(*catalogue_);
    query.setCategory(source, path);
    QCOMPARE(query.count(), std::optional<qint64>(bigRows));
    for (int r = 0; r < bigRows; r += 13) {
        const FileRecord &file = (*expected)[size_t(r)];
        QCOMPARE(query.position({dateKey(file.date), file.fileName}), std::optional<qint64>(r));
    }
    // Four files do have this date, numbers 1200, 2400, 3600 and 4800, so only the name is
    // missing. That is an empty answer and no error, as the next line checks.
    QCOMPARE(query.position({QStringLiteral("1993-01-01"), QStringLiteral("none.zip")}), std::nullopt);
    QVERIFY(query.lastError().isEmpty());
}

QTEST_MAIN(FileListBlocksTest)
#include "tst_filelistblocks.moc"
