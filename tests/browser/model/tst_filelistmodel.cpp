/*
 * Checks FileListModel and the query behind it on a catalogue kept in table files or on a server.
 * initTestCase writes a category of 5000 files, five neighbouring categories of one file each, and
 * a category of nine files whose row numbers the later tests state outright. The tests share this
 * store and leave those rows alone; the one that deletes files adds a source of its own first.
 * Each makes its own model and must call setCategory before asking for rows. What the model shows
 * is compared with rows read straight from the store or with fixed values.
 */
#include "browser/FileListModel.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/files/FileTable.h"
#include "tests/support/Records.h"
#include "tests/support/backends/Backends.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tarnwick;
using tarnwick::testing::addFile;
using tarnwick::testing::Backend;
using tarnwick::testing::fileRecord;

namespace {
const QString bigSource = QStringLiteral("CICA/Windows");
const QString bigPath = QStringLiteral("/ftp/pub/win3/util");
constexpr int bigRows = 5000;
} // namespace

class FileListModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void passesModelTester();
    void readsEveryRowInKeyOrder_data();
    void readsEveryRowInKeyOrder();
    void keepsOnlyAFewPages();
    void rowsFoundBySearchAnchorTheirPages();
    void keepsToItsCategory_data();
    void keepsToItsCategory();
    void colouring_data();
    void colouring();
    void showsDatesNumbersAndHeadings();
    void unreadableTableGivesNoRows();
    void rowsGoneUnderTheModelReadBlank();
    void previousNewWalksBack();
    void findNext_data();
    void findNext();
    void positionOfAKey_data();
    void positionOfAKey();

private:
    // A value no import writes, set directly for the colouring cases.
    void setSeen(const QString &path, const QString &name, const QVariant &value);
    std::vector<FileRecord> reference(const QString &path);

    QTemporaryDir dir_;
    std::unique_ptr<CatalogueStore> catalogue_;
};

// Takes one statement for each kind of store: numbered question marks for the table files, dollar
// parameters and a smallint cast for the server. Both number the values alike, so the one list at
// the end serves either; a new parameter has to take the same place in both. A null value writes a
// blank, anything else its integer.
void FileListModelTest::setSeen(const QString &path, const QString &name, const QVariant &value)
{
    const auto [rows, error] = tarnwick::testing::runSql(
        *catalogue_,
        "UPDATE files.FILES SET \"Seen In Last Upload\" = ?1"
        " WHERE \"Source Name\" = ?2 AND \"Path Name\" = ?3 AND \"File Name\" = ?4",
        "UPDATE \"FILES\" SET \"Seen In Last Upload\" = $1::smallint"
        " WHERE \"Source Name\" = $2 AND \"Path Name\" = $3 AND \"File Name\" = $4",
        {value.isNull() ? QVariant() : QVariant(value.toInt()), bigSource, path, name});
    QVERIFY2(rows, qPrintable(error));
}

// The rows as the store itself returns them, without the model. A failed read comes back as an
// empty list, so a caller should check the size before indexing.
std::vector<FileRecord> FileListModelTest::reference(const QString &path)
{
    auto rows = catalogue_->filesOf(bigSource, path);
    return rows ? *rows : std::vector<FileRecord>{};
}

void FileListModelTest::initTestCase()
{
    TARNWICK_REQUIRE_BACKEND();
    QVERIFY(dir_.isValid());
    Aliases aliases(dir_.filePath("cica"), dir_.filePath("priv"));
    auto [store, error] = tarnwick::testing::freshCatalogue(aliases, false);
    catalogue_ = std::move(store);
    QVERIFY2(catalogue_, qPrintable(error));
    QVERIFY(catalogue_->open(Table::Files));
    // Written as an import writes, in one transaction: a line listed twice is
    // added, then found again.
    const std::unique_ptr<CatalogueWriter> writer = catalogue_->newWriter();
    // The writer's calls go in order: begin, the files, endStep, then commit. The changes by
    // setSeen come after the commit, as they do not go through the writer.
    QVERIFY(writer->begin());
    // Dates repeat and some are blank, so the key order is date, then name.
    const QDate start(1993, 1, 1);
    for (int i = 0; i < bigRows; ++i) {
        // Number 1 falls on day 719 and number 2 on day 238, so rows by key are not in the order
        // written. Every 97th number has no date, 52 files in all, and these share the blank date
        // at the top of the list.
        const QDate date = i % 97 == 0 ? QDate() : start.addDays((i * 7919) % 1200);
        QVERIFY(addFile(*writer,
                        fileRecord(bigSource, bigPath, date, QStringLiteral("f%1.zip").arg(i, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("Description %1").arg(i)),
                        i % 7 == 0));
    }
    // Neighbours by key that belong to other categories.
    const QDate d(1995, 6, 1);
    // Each differs from the big category in one respect: a path one letter shorter, a longer path,
    // a trailing blank, a shorter source, another source. A comparison by prefix or with blanks
    // trimmed would let one of them in, and its own name would show which.
    QVERIFY(addFile(*writer, fileRecord(bigSource, bigPath.chopped(1), d, QStringLiteral("a.zip"))));
    QVERIFY(addFile(*writer, fileRecord(bigSource, bigPath + QStringLiteral("/sub"), d, QStringLiteral("b.zip"))));
    QVERIFY(addFile(*writer, fileRecord(bigSource, bigPath + QLatin1Char(' '), d, QStringLiteral("c.zip"))));
    QVERIFY(addFile(*writer, fileRecord(QStringLiteral("CICA/Window"), bigPath, d, QStringLiteral("d.zip"))));
    QVERIFY(addFile(*writer, fileRecord(QStringLiteral("SimTel/Win3"), bigPath, d, QStringLiteral("e.zip"))));

    // A small category for the colouring and the searches.
    const QString small = QStringLiteral("/small");
    // Listed in key order, so the place in this array is the row number used by the tests below:
    // blank.txt is 0, Zeta.zip 1, zz.zip 8. Adding or moving an entry shifts the numbers expected
    // in previousNewWalksBack, findNext_data, positionOfAKey_data and
    // showsDatesNumbersAndHeadings.
    const struct {
        const char *date;
        const char *name;
        const char *description;
        bool isNew;
    } rows[] = {
        {"", "blank.txt", "No date at all", false},
        {"1994-03-01", "Zeta.zip", "Zip tools", true},
        {"1994-03-01", "alpha.zip", "100% free", false},
        {"1995-01-15", "under_score.zip", "a_b pattern", true},
        {"1995-01-15", "Ärger.zip", "Ärgerlich viel", false},
        {"1995-07-04", "two.zip", "Seen twice", false},
        {"2005-07-04", "later.zip", "After the century", true},
        {"2005-07-04", "null.zip", "Blank seen", false},
        {"2005-07-04", "zz.zip", "Minus one", false},
    };
    for (const auto &row : rows) {
        QVERIFY(addFile(*writer,
                        fileRecord(bigSource, small, dateFromKey(QString::fromLatin1(row.date)),
                                   QString::fromUtf8(row.name), QString::fromUtf8(row.description)),
                        row.isNew));
    }
    QVERIFY(writer->endStep());
    QVERIFY2(writer->commit(), qPrintable(writer->lastError()));
    // These three were written as not new. Now they hold 2, a blank and -1, which leaves rows 1, 3
    // and 6 as the only new ones.
    setSeen(small, QStringLiteral("two.zip"), 2);
    setSeen(small, QStringLiteral("null.zip"), QVariant());
    setSeen(small, QStringLiteral("zz.zip"), -1);
    // Every seventh file is new, the others were found again.
    const auto big = catalogue_->filesOf(bigSource, bigPath);
    QCOMPARE(big->size(), size_t(bigRows));
    const auto fresh = std::count_if(big->begin(), big->end(),
                                     [](const FileRecord &r) { return r.seenInLastUpload == 0; });
    // Rounded up because number 0 is new as well: 0, 7, 14 and so on to 4998 make 715 files.
    QCOMPARE(fresh, (bigRows + 6) / 7);
}

void FileListModelTest::passesModelTester()
{
    FileListModel model(*catalogue_);
    // Attached before the first setCategory, so that it follows the model through each change:
    // many rows, few, none, cleared, and many again. In QtTest mode a broken model rule fails this
    // test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.setCategory(bigSource, bigPath));
    QCOMPARE(model.rowCount(), bigRows);
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/small")));
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/nothing here")));
    QCOMPARE(model.rowCount(), 0);
    model.clear();
    QVERIFY(model.setCategory(bigSource, bigPath));
}

void FileListModelTest::readsEveryRowInKeyOrder_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("forward") << "forward";
    QTest::newRow("backward") << "backward";
    QTest::newRow("last row first, then upwards") << "lastFirst";
    QTest::newRow("random jumps") << "random";
    QTest::newRow("page edges") << "edges";
}

void FileListModelTest::readsEveryRowInKeyOrder()
{
    QFETCH(QString, order);
    const std::vector<FileRecord> expected = reference(bigPath);
    // Also catches a failed read, which reference() returns as an empty list.
    QCOMPARE(int(expected.size()), bigRows);

    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, bigPath));
    QList<int> rows;
    if (order == QLatin1String("forward")) {
        for (int r = 0; r < bigRows; ++r)
            rows << r;
    } else if (order == QLatin1String("backward")) {
        for (int r = bigRows - 1; r >= 0; --r)
            rows << r;
    } else if (order == QLatin1String("lastFirst")) {
        rows << bigRows - 1;
        // Steps of three keep the way up short of reading each row: 4998, 4995, 4992 and on.
        for (int r = bigRows - 2; r >= 0; r -= 3)
            rows << r;
    } else if (order == QLatin1String("random")) {
        // The fixed seed gives the same jumps on every run, so a failure can be repeated.
        QRandomGenerator random(42);
        for (int i = 0; i < 3000; ++i)
            rows << int(random.bounded(bigRows));
    } else {
        // At every fifth page: its first row, the row before it, which ends the page above, and
        // its last row. Page 0 yields -1 and the last page may reach past the end; the loop below
        // skips such rows.
        for (int p = 0; p * FileListModel::PageSize < bigRows; p += 5) {
            rows << p * FileListModel::PageSize << p * FileListModel::PageSize - 1
                 << p * FileListModel::PageSize + FileListModel::PageSize - 1;
        }
    }
    for (int r : rows) {
        if (r < 0 || r >= bigRows)
            continue;
        const std::optional<FileListRow> row = model.rowAt(r);
        QVERIFY2(row, qPrintable(QString::number(r)));
        const FileRecord &want = expected[size_t(r)];
        QCOMPARE(row->key.fileName, want.fileName);
        QCOMPARE(row->key.date, dateKey(want.date));
        QCOMPARE(row->description, want.description);
        QCOMPARE(row->seenInLastUpload, want.seenInLastUpload);
        // The same row through the view's way in, so that data() and rowAt() cannot drift apart.
        QCOMPARE(model.data(model.index(r, FileListModel::FileNameColumn)).toString(), want.fileName);
    }
    // One step outside at either end gives no row rather than the nearest one.
    QVERIFY(!model.rowAt(-1));
    QVERIFY(!model.rowAt(bigRows));
}

void FileListModelTest::keepsOnlyAFewPages()
{
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, bigPath));
    QCOMPARE(model.pagesRead(), 0); // opening a category reads no rows
    // Starts at the far end, so that the last page is the oldest in the cache when the walk from
    // the top begins.
    QVERIFY(model.rowAt(bigRows - 1));
    QCOMPARE(model.pagesRead(), 1);
    for (int r = 0; r < bigRows; r += 7)
        QVERIFY(model.rowAt(r));
    QVERIFY(model.cachedPageCount() <= FileListModel::CachedPages);
    // Rounds up, so a partly filled last page counts. The walk reads each page once, and the read
    // of the last row before it makes the one extra; a higher count would mean that pages were
    // dropped while still in use.
    const int pages = (bigRows + FileListModel::PageSize - 1) / FileListModel::PageSize;
    // The last page was read again at the end: it had long been dropped.
    QCOMPARE(model.pagesRead(), pages + 1);
}

void FileListModelTest::rowsFoundBySearchAnchorTheirPages()
{
    const std::vector<FileRecord> expected = reference(bigPath);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, bigPath));
    // Row 2517, well away from both ends. The names in this category are unique and equally long,
    // so a search from the top for the full name can stop only at this row.
    const int middle = bigRows / 2 + 17;
    const Lookup<FileLocation> found = model.query().findNext(
        FileColumn::FileName, expected[size_t(middle)].fileName, std::nullopt, -1);
    QVERIFY(found);
    QCOMPARE(found->row, middle);
    // Tells the model which key stands at this row before anything near it has been read. The 300
    // rows on either side must then agree with the reference, which a row number off by one would
    // break at once.
    model.noteRow(middle, found->key);
    for (int r = middle - 300; r < middle + 300; ++r)
        QCOMPARE(model.rowAt(r)->key.fileName, expected[size_t(r)].fileName);
}

void FileListModelTest::keepsToItsCategory_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("shorter path") << bigSource << bigPath.chopped(1) << QStringList{"a.zip"};
    QTest::newRow("sub directory") << bigSource << bigPath + "/sub" << QStringList{"b.zip"};
    QTest::newRow("trailing blank") << bigSource << bigPath + " " << QStringList{"c.zip"};
    QTest::newRow("shorter source") << "CICA/Window" << bigPath << QStringList{"d.zip"};
    QTest::newRow("other source") << "SimTel/Win3" << bigPath << QStringList{"e.zip"};
    QTest::newRow("no files") << bigSource << "/ftp" << QStringList{};
}

void FileListModelTest::keepsToItsCategory()
{
    QFETCH(QString, source);
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(source, path));
    QStringList shown;
    // Goes by rowCount, so a wrong count shows up as a missing or blank name. For the path without
    // files setCategory still succeeds and the list stays empty.
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.data(model.index(r, 0)).toString();
    QCOMPARE(shown, names);
}

void FileListModelTest::colouring_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("blue");
    QTest::newRow("0 is new") << "Zeta.zip" << true;
    QTest::newRow("0 with blank-free date") << "later.zip" << true;
    QTest::newRow("1") << "alpha.zip" << false;
    QTest::newRow("2") << "two.zip" << false;
    QTest::newRow("-1") << "zz.zip" << false;
    QTest::newRow("blank") << "null.zip" << false;
}

void FileListModelTest::colouring()
{
    QFETCH(QString, name);
    QFETCH(bool, blue);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/small")));
    // The row is looked up by name, so these cases do not depend on its place in the list; -1
    // remains if the name is not shown.
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.data(model.index(r, 0)).toString() == name)
            row = r;
    QVERIFY(row >= 0);
    // Blue is for 0 alone. The blank case matters most: a null QVariant turned into an int is 0 as
    // well, and would look new if it were not told apart first. An empty QVariant leaves the
    // colour to the view.
    const QVariant expected = blue ? QVariant(QColor(0, 0, 255)) : QVariant();
    // Name and date stay uncoloured even for a new file; only the description and the seen column
    // change.
    QCOMPARE(model.data(model.index(row, FileListModel::FileNameColumn), Qt::ForegroundRole), QVariant());
    QCOMPARE(model.data(model.index(row, FileListModel::DateColumn), Qt::ForegroundRole), QVariant());
    QCOMPARE(model.data(model.index(row, FileListModel::DescriptionColumn), Qt::ForegroundRole), expected);
    QCOMPARE(model.data(model.index(row, FileListModel::SeenColumn), Qt::ForegroundRole), expected);
}

void FileListModelTest::showsDatesNumbersAndHeadings()
{
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/small")));
    const auto cell = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
    // Key order: the blank date first, then by date and name (upper case first).
    QCOMPARE(cell(0, 0), QStringLiteral("blank.txt"));
    QCOMPARE(cell(0, 1), QString());
    QCOMPARE(cell(1, 0), QStringLiteral("Zeta.zip"));
    // Formatted here with the system locale as well, so the test holds whatever date format the
    // machine uses.
    QCOMPARE(cell(1, 1), QLocale::system().toString(QDate(1994, 3, 1), QLocale::ShortFormat));
    QCOMPARE(cell(1, 2), QStringLiteral("Zip tools"));
    QCOMPARE(cell(1, 3), QStringLiteral("0"));
    QCOMPARE(cell(2, 0), QStringLiteral("alpha.zip"));
    QCOMPARE(cell(2, 3), QStringLiteral("1"));
    QCOMPARE(cell(4, 0), QStringLiteral("Ärger.zip"));
    QCOMPARE(cell(5, 3), QStringLiteral("2"));
    QCOMPARE(cell(7, 0), QStringLiteral("null.zip"));
    // A blank must read as empty, not as 0, which would say that the file is new.
    QCOMPARE(cell(7, 3), QString());
    QCOMPARE(cell(8, 3), QStringLiteral("-1"));
    const QStringList headings{"File Name", "Date", "Description", "Seen In Last Upload"};
    for (int c = 0; c < headings.size(); ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headings[c]);
    // The list is for reading only; no cell may offer an editor.
    QCOMPARE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable, Qt::NoItemFlags);
}

void FileListModelTest::unreadableTableGivesNoRows()
{
    // FILES.DB not attached; a server that cannot be reached.
    Aliases nowhere(dir_.path(), dir_.path());
    // For table files the empty directory is enough, as the shared catalogue was given cica and
    // priv below it. For a server the connection itself has to fail, and the timeout keeps that
    // short.
    if (tarnwick::testing::currentBackend() == Backend::Server)
        nowhere.setCatalogueServer(QStringLiteral("host=/nonexistent/tarnwick dbname=x connect_timeout=2"));
    const std::unique_ptr<CatalogueStore> empty = openCatalogue(nowhere);
    FileListModel model(*empty);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // This sets a failure apart from an empty category: there setCategory returns true with 0
    // rows, here it returns false and leaves an error text.
    QVERIFY(!model.setCategory(bigSource, bigPath));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.lastError().isEmpty());
}

void FileListModelTest::rowsGoneUnderTheModelReadBlank()
{
    // A source of its own, emptied while the list shows it.
    const QString gone = QStringLiteral("Gone/Source");
    CatalogueStore &catalogue = *catalogue_;
    // Added is expected each time, which shows that the source was empty before and that all 400
    // names are new to it.
    for (int i = 0; i < 400; ++i)
        QCOMPARE(catalogue.markOrAdd(fileRecord(gone, bigPath, QDate(1995, 1, 1), QString::number(i))),
                 FileTable::Mark::Added);
    FileListModel model(catalogue);
    QVERIFY(model.setCategory(gone, bigPath));
    // Reads the end of the list while the files still exist. Row 10 is left unread, so that it has
    // to be fetched after the delete.
    QVERIFY(model.rowAt(399));
    QVERIFY(catalogue.deleteSource(Table::Files, gone));
    // Rows not read before are gone: they show blank, without a crash, and
    // are no file a command could take.
    QCOMPARE(model.rowAt(10), std::nullopt);
    QCOMPARE(model.data(model.index(10, FileListModel::FileNameColumn)).toString(), QString());
    QCOMPARE(model.data(model.index(10, FileListModel::SeenColumn), Qt::ForegroundRole), QVariant());
    // Opening the category again counts it afresh, and now finds nothing.
    QVERIFY(model.setCategory(gone, bigPath));
    QCOMPARE(model.rowCount(), 0);
}

void FileListModelTest::previousNewWalksBack()
{
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/small")));
    QList<qint64> visited;
    // Begins at row 8, which is not new, and uses each hit as the next start: 8 leads to 6, then
    // 3, then 1, and from 1 there is nothing more, which ends the loop.
    int row = model.rowCount() - 1;
    while (true) {
        const Lookup<FileLocation> found = model.query().previousNew(model.rowAt(row)->key, row);
        // Checked before the break, so that an error cannot pass for the end of the walk.
        QVERIFY(!found.isFailed());
        if (!found)
            break;
        QCOMPARE(found->key, model.rowAt(int(found->row))->key);
        visited << found->row;
        row = int(found->row);
    }
    QCOMPARE(visited, (QList<qint64>{6, 3, 1}));

    // The big category: the query's row numbers agree with the rows read.
    QVERIFY(model.setCategory(bigSource, bigPath));
    row = bigRows - 1;
    // Twenty steps from the bottom of the big category. Each hit must be new and lie above its
    // start, and no row between the two may be new, which together prove it the nearest one.
    for (int step = 0; step < 20; ++step) {
        const Lookup<FileLocation> found = model.query().previousNew(model.rowAt(row)->key, row);
        QVERIFY(found);
        QVERIFY(found->row < row);
        QCOMPARE(model.rowAt(int(found->row))->seenInLastUpload, 0);
        for (int r = int(found->row) + 1; r < row; ++r)
            QVERIFY(model.rowAt(r)->seenInLastUpload != 0);
        row = int(found->row);
    }
}

// An after of -1 searches from the top, and an expected of -1 means no hit. Text matches from its
// start and without regard to case: "z" finds Zeta.zip at 1, and after row 1 goes on to zz.zip at
// 8.
void FileListModelTest::findNext_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("expected");
    const int name = int(FileColumn::FileName);
    const int date = int(FileColumn::Date);
    const int description = int(FileColumn::Description);
    QTest::newRow("name, exact") << name << "alpha.zip" << -1 << 2;
    QTest::newRow("name, prefix, other case") << name << "ALP" << -1 << 2;
    QTest::newRow("name, prefix, from the start") << name << "z" << -1 << 1;
    QTest::newRow("name, next after the first hit") << name << "z" << 1 << 8;
    QTest::newRow("name, none after the last hit") << name << "z" << 8 << -1;
    QTest::newRow("name, non-ASCII in other case") << name << "ärg" << -1 << 4;
    QTest::newRow("name, underscore is a letter") << name << "under_" << -1 << 3;
    QTest::newRow("name, underscore matches no other letter") << name << "unde_s" << -1 << -1;
    QTest::newRow("name, no match") << name << "nothing" << -1 << -1;
    QTest::newRow("description, percent is a letter") << description << "100%" << -1 << 2;
    // As a pattern a lone percent sign would match each description, so no hit here shows that it
    // is taken as a plain character.
    QTest::newRow("description, percent matches nothing else") << description << "%" << -1 << -1;
    // Row 2 reads "100% free", but the word is not at the start.
    QTest::newRow("description, prefix only") << description << "free" << -1 << -1;
    QTest::newRow("date, ISO") << date << "1995-01-15" << -1 << 3;
    // Rows 3 and 4 share this date, so the search has to go on from the exact row and not from the
    // next date.
    QTest::newRow("date, next of the same day") << date << "1995-01-15" << 3 << 4;
    QTest::newRow("date, as the list shows it")
        << date << QLocale::system().toString(QDate(1995, 7, 4), QLocale::ShortFormat) << -1 << 5;
    // Text that is no date finds nothing; findNext() below requires that this is not reported as a
    // failure.
    QTest::newRow("date, not a date") << date << "soon" << -1 << -1;
}

void FileListModelTest::findNext()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(int, after);
    QFETCH(int, expected);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/small")));
    // Key and row number must describe the same file, or neither be given: no key goes with -1.
    std::optional<FileKey> afterKey;
    if (after >= 0)
        afterKey = model.rowAt(after)->key;
    const Lookup<FileLocation> found =
        model.query().findNext(static_cast<FileColumn>(column), value, afterKey, after);
    QVERIFY2(!found.isFailed(), qPrintable(model.query().lastError()));
    QCOMPARE(found ? int(found->row) : -1, expected);
    if (found)
        QCOMPARE(found->key, model.rowAt(expected)->key);
}

// Date and name must both match exactly. Unlike findNext, position tells upper from lower case, so
// ZZ.zip is not found although zz.zip is at row 8. The date 1995-07-04 and the name zz.zip both
// occur in the category, but not together.
void FileListModelTest::positionOfAKey_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected"); // -1: not in the category
    QTest::newRow("blank date, first") << "" << "blank.txt" << 0;
    QTest::newRow("upper case before lower case") << "1994-03-01" << "alpha.zip" << 2;
    QTest::newRow("non-ASCII after ASCII") << "1995-01-15" << QStringLiteral("Ärger.zip") << 4;
    QTest::newRow("last") << "2005-07-04" << "zz.zip" << 8;
    QTest::newRow("name of another date") << "1995-07-04" << "zz.zip" << -1;
    QTest::newRow("name in other case") << "2005-07-04" << "ZZ.zip" << -1;
    QTest::newRow("file of another category") << "1995-06-01" << "a.zip" << -1;
}

void FileListModelTest::positionOfAKey()
{
    QFETCH(QString, date);
    QFETCH(QString, name);
    QFETCH(int, expected);
    FileListModel model(*catalogue_);
    QVERIFY(model.setCategory(bigSource, QStringLiteral("/small")));
    const std::optional<qint64> row = model.query().position({date, name});
    // No row and no error text is the proper answer for an unknown key; with a text it would be a
    // failed query.
    QVERIFY2(model.query().lastError().isEmpty(), qPrintable(model.query().lastError()));
    QCOMPARE(row ? int(*row) : -1, expected);
    if (row)
        QCOMPARE(model.rowAt(expected)->key, (FileKey{date, name}));
}

TARNWICK_TEST_ON_EACH_BACKEND(FileListModelTest, QApplication)
#include "tst_filelistmodel.moc"
