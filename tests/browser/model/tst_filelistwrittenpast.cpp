// The file list when the sqlite3 program writes FILES.DB beside Tarnwick:
// while the browser shows a category (noticed at the next click, or the next
// page read of a scroll) and while no Tarnwick runs. Whatever was written,
// the list holds the table's rows as they are, in key order, with their row
// numbers and the new files Previous New steps to.
#include "browser/FileListModel.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"
#include "tests/support/Records.h"
#include "tests/support/SqliteTool.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::testing::addFile;
using tarnwick::testing::fileRecord;

namespace {
const QString source = QStringLiteral("CICA/Windows");
// Ten pages of the list, in blocks of a few dozen files; new only every 400th.
const QString bigPath = QStringLiteral("/ftp/pub/win3/util");
constexpr int bigRows = 1200;
const QString smallPath = QStringLiteral("/ftp/pub/win3/games");
constexpr int smallRows = 5;
constexpr qint64 blockFiles = 64;

QString nameOf(int i)
{
    return QStringLiteral("f%1.zip").arg(i, 5, 10, QLatin1Char('0'));
}
QDate dateOf(int i)
{
    return QDate(1994, 1, 1).addDays(i / 4);
}
} // namespace

class FileListWrittenPastTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listShowsTheTableAsItIs_data();
    void listShowsTheTableAsItIs();

private:
    void openBrowserSide();
    void compareWithTable(const QString &path);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TableFilesCatalogue> browser_;
    std::unique_ptr<FileListModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

void FileListWrittenPastTest::init()
{
    if (testing::sqliteTool().isEmpty())
        QSKIP("the sqlite3 program is not installed (scripts/setup installs it)");
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    TableFilesCatalogue writer(Aliases(dir_->path(), dir_->path()));
    writer.fileBlocks().setMaxFiles(blockFiles);
    QVERIFY(writer.create(Table::Files));
    QVERIFY(writer.open(Table::Files));
    Transaction transaction(writer);
    QVERIFY(transaction);
    FileTable files(writer);
    for (int i = 0; i < bigRows; ++i)
        QVERIFY(addFile(files, fileRecord(source, bigPath, dateOf(i), nameOf(i), QStringLiteral("File %1").arg(i)),
                        i % 400 == 0));
    for (int i = 0; i < smallRows; ++i)
        QVERIFY(addFile(files, fileRecord(source, smallPath, dateOf(i), nameOf(i)), false));
    QVERIFY(transaction.commit());
    QVERIFY(fileblocks::load(writer.database(), source, bigPath)->size() > 10);
}

void FileListWrittenPastTest::cleanup()
{
    tester_.reset();
    model_.reset();
    browser_.reset();
    dir_.reset();
}

void FileListWrittenPastTest::openBrowserSide()
{
    tester_.reset();
    model_.reset();
    browser_ = std::make_unique<TableFilesCatalogue>(Aliases(dir_->path(), dir_->path()));
    QVERIFY(browser_->open(Table::Files));
    model_ = std::make_unique<FileListModel>(*browser_);
    tester_ = std::make_unique<QAbstractItemModelTester>(model_.get(),
                                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Every row of the list against the table read row by row on a connection
// of its own: key, mark, place; and Previous New from every row.
void FileListWrittenPastTest::compareWithTable(const QString &path)
{
    TableFilesCatalogue reader(Aliases(dir_->path(), dir_->path()));
    QVERIFY(reader.open(Table::Files));
    const auto expected = FileTable(reader).ofCategory(source, path);
    QVERIFY(expected);
    QCOMPARE(model_->rowCount(), int(expected->size()));
    int lastNew = -1;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const FileRecord &want = (*expected)[size_t(r)];
        const std::optional<FileListRow> row = model_->rowAt(r);
        QVERIFY2(row, qPrintable(QStringLiteral("no row %1").arg(r)));
        QCOMPARE(row->key.fileName, want.fileName);
        QCOMPARE(row->key.date, dateKey(want.date));
        QCOMPARE(row->seenInLastUpload, want.seenInLastUpload);
        QCOMPARE(model_->query().position(row->key), std::optional<qint64>(r));
        const Lookup<FileLocation> previous = model_->query().previousNew(row->key, r);
        QVERIFY(!previous.isFailed());
        QVERIFY2((previous ? int(previous->row) : -1) == lastNew,
                 qPrintable(QStringLiteral("Previous New from row %1 went to %2, not %3")
                                .arg(r)
                                .arg(previous ? previous->row : -1)
                                .arg(lastNew)));
        if (want.seenInLastUpload == 0)
            lastNew = r;
    }
    QCOMPARE(model_->rowAt(model_->rowCount()), std::nullopt);
}

void FileListWrittenPastTest::listShowsTheTableAsItIs_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("shown"); // the category looked at afterwards
    QTest::addColumn<QString>("when");  // "click", "scroll": with the browser open; "closed"

    const QString insert = QStringLiteral("INSERT INTO FILES VALUES ('CICA/Windows', '%1', '%2', '%3', %4, 'By hand')");
    const struct {
        const char *name;
        QString sql;
        QString shown;
    } writes[] = {
        {"a file added in the middle", insert.arg(bigPath, "1994-03-01", "added.zip").arg(0), bigPath},
        {"a file added after the last", insert.arg(bigPath, "1999-12-31", "added.zip").arg(1), bigPath},
        {"a file added before the first", insert.arg(bigPath, "1990-01-01", "added.zip").arg(1), bigPath},
        {"a file deleted in the middle", QStringLiteral("DELETE FROM FILES WHERE \"File Name\" = 'f00600.zip'"), bigPath},
        {"the last file deleted", QStringLiteral("DELETE FROM FILES WHERE \"File Name\" = 'f01199.zip'"), bigPath},
        {"the first file deleted", QStringLiteral("DELETE FROM FILES WHERE \"File Name\" = 'f00000.zip'"), bigPath},
        {"a file's key changed", QStringLiteral("UPDATE FILES SET \"Date\" = '1993-06-01' WHERE \"File Name\" = 'f00900.zip'"), bigPath},
        {"one file out and one in",
         QStringLiteral("DELETE FROM FILES WHERE \"File Name\" = 'f00300.zip'; ")
             + insert.arg(bigPath, "1994-08-01", "added.zip").arg(1),
         bigPath},
        {"a file made new", QStringLiteral("UPDATE FILES SET \"Seen In Last Upload\" = 0 WHERE \"File Name\" = 'f01010.zip'"), bigPath},
        {"every file of the category deleted", QStringLiteral("DELETE FROM FILES WHERE \"Path Name\" = '%1'").arg(bigPath), bigPath},
        {"a file added to another category", insert.arg(smallPath, "1994-01-01", "added.zip").arg(0), smallPath},
    };
    for (const auto &write : writes) {
        QTest::addRow("%s, then a click", write.name) << write.sql << write.shown << "click";
        QTest::addRow("%s while no Tarnwick ran", write.name) << write.sql << write.shown << "closed";
        if (write.shown == bigPath)
            QTest::addRow("%s, then a scroll", write.name) << write.sql << write.shown << "scroll";
    }
}

void FileListWrittenPastTest::listShowsTheTableAsItIs()
{
    QFETCH(QString, sql);
    QFETCH(QString, shown);
    QFETCH(QString, when);

    openBrowserSide();
    // The browser has read the categories, every page of the big one.
    QVERIFY(model_->setCategory(source, smallPath));
    QVERIFY(model_->setCategory(source, bigPath));
    QCOMPARE(model_->rowCount(), bigRows);
    for (int r = 0; r < bigRows; r += FileListModel::PageSize)
        QVERIFY(model_->rowAt(r));
    QCOMPARE(model_->query().previousNew(model_->rowAt(bigRows - 1)->key, bigRows - 1)->row, 800);

    if (when == u"closed") {
        tester_.reset();
        model_.reset();
        browser_.reset();
    }
    const QString failure = testing::runSqliteTool(QDir(dir_->path()).filePath(QStringLiteral("FILES.DB")), sql);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    if (when == u"closed") {
        openBrowserSide();
        QVERIFY(model_->setCategory(source, shown));
    } else if (when == u"click") {
        QVERIFY(model_->setCategory(source, shown));
    } else {
        // The first page was read first and is no longer kept: reading it
        // again finds the table changed, and the list is read afresh.
        QSignalSpy refreshed(model_.get(), &FileListModel::refreshed);
        model_->rowAt(0);
        QTRY_COMPARE(refreshed.count(), 1);
    }
    compareWithTable(shown);
}

QTEST_MAIN(FileListWrittenPastTest)
#include "tst_filelistwrittenpast.moc"
