/*
 * Builds the answer table from a small catalogue of sources, categories and files, then checks
 * which rows it holds, in what order and with which fields, and what is left on disk when a build
 * fails. A new fixture is filled before every test and data row, so a test may damage its own
 * tables and folders. The usual path is build(), which writes the query's result to TARNSET.DB in
 * the private folder, then open(), count(), read() or answerRows() on the same object. Expected
 * rows are "file|date|seen" strings, so one comparison checks both the choice of files and their
 * order.
 */
#include "ReportFixture.h"

#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString cica = QStringLiteral("CICA/Windows");
const QString simtel = QStringLiteral("SimTel/Win3");
// The quote would end an SQL string literal, and %, _ and * are wildcards to LIKE or GLOB, so this
// name only finds its category if it is compared as plain text.
const QString odd = QStringLiteral("O'Brien %_*");

// A category with the one file put in it. init() stores the entry and selects_data() expects
// exactly that file back, so a new entry in the list below is tested without further changes.
struct Category {
    QString source, name, path, file;
};

// One file, new, in each category whose name a query could misread.
const QList<Category> oddCategories = {
    {cica, QStringLiteral("Utilities"), QStringLiteral("/pub/util"), QStringLiteral("util.zip")},
    {cica, QStringLiteral("Util%"), QStringLiteral("/pub/util-percent"), QStringLiteral("pct.zip")},
    {cica, QStringLiteral("Util_es"), QStringLiteral("/pub/util-underscore"), QStringLiteral("under.zip")},
    {cica, QStringLiteral("Util*"), QStringLiteral("/pub/util-star"), QStringLiteral("star.zip")},
    {cica, QStringLiteral("It's \"quoted\""), QStringLiteral("/pub/quoted"), QStringLiteral("quoted.zip")},
    {cica, QStringLiteral(".."), QStringLiteral("/pub/dotdot"), QStringLiteral("dots.zip")},
    {cica, QStringLiteral("Caf\u00e9"), QStringLiteral("/pub/cafe-acute"), QStringLiteral("acute.zip")},
    {cica, QStringLiteral("Cafe"), QStringLiteral("/pub/cafe-plain"), QStringLiteral("plain.zip")},
    {cica, QStringLiteral("CAF\u00c9"), QStringLiteral("/pub/cafe-upper"), QStringLiteral("upper.zip")},
    {simtel, QStringLiteral("Games"), QStringLiteral("/pub/games"), QStringLiteral("simgame.zip")},
    {odd, QStringLiteral("Games"), QStringLiteral("/pub/odd-games"), QStringLiteral("quote.zip")},
};
} // namespace

class AnswerTableTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void selects_data();
    void selects();
    void rowsCarryTheAnswerFields();
    void answerTableHasTheFieldsAndTypes();
    void filesTableWithoutKeyIsRefused();
    void eachRunReplacesTheAnswer();
    void leftOverOrCorruptAnswerIsRebuilt();
    void failedQueryLeavesNoAnswer();
    void unwritablePrivFailsCleanly_data();
    void unwritablePrivFailsCleanly();
    void readsFromAnyRowAndStopsEarly();

private:
    // Owns the folders and the catalogue that the tests' AnswerTable objects refer to. Those
    // objects are locals of the test functions and are gone before init() replaces the fixture.
    std::unique_ptr<ReportFixture> f;
};

// Qt Test calls this before every test function and every data row. Games gets seven files, five
// with a seen value of 0 and two with 1, which is where the counts 5 (new files) and 7 (all files)
// in the tests come from.
void AnswerTableTest::init()
{
    f = std::make_unique<ReportFixture>();
    QVERIFY(f->setUp());
    QVERIFY(f->addSource(cica, QStringLiteral("CICA Windows Internet Site")));
    QVERIFY(f->addSource(simtel, QStringLiteral("SimTel Windows Archive")));
    QVERIFY(f->addSource(odd, QStringLiteral("Quotes \"and\" wildcards")));
    QVERIFY(f->addCategory(cica, QStringLiteral("Games"), QStringLiteral("/pub/games")));
    QVERIFY(f->addCategory(cica, QStringLiteral("Empty"), QStringLiteral("/pub/empty")));
    const QString games = QStringLiteral("/pub/games");
    QVERIFY(f->addFile(cica, games, {1995, 11, 30}, QStringLiteral("chess4.zip"), 0,
                       QStringLiteral("Chess with a 3D board")));
    // The seen value of 1 keeps this file, like Zork.zip below, out of the new files.
    QVERIFY(f->addFile(cica, games, {1995, 10, 15}, QStringLiteral("cards.zip"), 1, QString()));
    QVERIFY(f->addFile(cica, games, {1995, 9, 12}, QStringLiteral("mines2.zip"), 0,
                       QStringLiteral("Minesweeper clone")));
    // The same name as the file before, with another date. Both must stay as separate rows, and
    // since their descriptions are equal too, the date decides their order among the new files.
    QVERIFY(f->addFile(cica, games, {1995, 12, 1}, QStringLiteral("mines2.zip"), 0,
                       QStringLiteral("Minesweeper clone")));
    // Has the same date as chess4.zip, so the order of all files must fall back on the name there:
    // "Z" sorts before "c" in a binary comparison.
    QVERIFY(f->addFile(cica, games, {1995, 11, 30}, QStringLiteral("Zork.zip"), 1,
                       QStringLiteral("Adventure")));
    QVERIFY(f->addFile(cica, games, {1995, 11, 1}, QStringLiteral("Xword.zip"), 0,
                       QStringLiteral("Crossword")));
    // An invalid QDate stands for a file without a date. It comes back as an empty field in
    // answerRows() and as an invalid date in AnswerRow.
    QVERIFY(f->addFile(cica, games, QDate(), QStringLiteral("nodate.zip"), 0,
                       QStringLiteral("No date given")));
    // Versions of one file: new files sort them by description, all files by date.
    QVERIFY(f->addCategory(cica, QStringLiteral("Versions"), QStringLiteral("/pub/versions")));
    // Date and description run in opposite directions: Beta is from January and Alpha from
    // February. Sorting by description gives February first, sorting by date gives January first,
    // so the two orders can't be confused.
    QVERIFY(f->addFile(cica, QStringLiteral("/pub/versions"), {1995, 1, 1}, QStringLiteral("same.zip"),
                       0, QStringLiteral("Beta")));
    QVERIFY(f->addFile(cica, QStringLiteral("/pub/versions"), {1995, 2, 1}, QStringLiteral("same.zip"),
                       0, QStringLiteral("Alpha")));
    // A file whose path no category has is never reported.
    QVERIFY(f->addFile(cica, QStringLiteral("/pub/orphan"), {1995, 1, 1}, QStringLiteral("lost.zip"),
                       0, QStringLiteral("No category")));
    for (const Category &c : oddCategories) {
        QVERIFY(f->addCategory(c.source, c.name, c.path));
        QVERIFY(f->addFile(c.source, c.path, {1995, 6, 1}, c.file, 0, QStringLiteral("One file")));
    }
}

// Gives each query its expected rows in their exact order. An empty list means that the build
// succeeds and selects nothing, not that it fails.
void AnswerTableTest::selects_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<QStringList>("expected");

    // New files sort by name first, binary: upper case before lower case.
    QTest::newRow("new files") << cica << "Games" << false
                               << QStringList{"Xword.zip|1995-11-01|0", "chess4.zip|1995-11-30|0",
                                              "mines2.zip|1995-09-12|0", "mines2.zip|1995-12-01|0",
                                              "nodate.zip||0"};
    // All files sort by date first; the blank date comes before every other.
    QTest::newRow("all files") << cica << "Games" << true
                               << QStringList{"nodate.zip||0", "mines2.zip|1995-09-12|0",
                                              "cards.zip|1995-10-15|1", "Xword.zip|1995-11-01|0",
                                              "Zork.zip|1995-11-30|1", "chess4.zip|1995-11-30|0",
                                              "mines2.zip|1995-12-01|0"};
    QTest::newRow("new files, one name") << cica << "Versions" << false
                                         << QStringList{"same.zip|1995-02-01|0", "same.zip|1995-01-01|0"};
    QTest::newRow("all files, one name") << cica << "Versions" << true
                                         << QStringList{"same.zip|1995-01-01|0", "same.zip|1995-02-01|0"};
    // Both sources have a Games category at /pub/games. A join on the path without the source
    // would bring the CICA files in here.
    QTest::newRow("same path, other source") << simtel << "Games" << false
                                             << QStringList{"simgame.zip|1995-06-01|0"};
    QTest::newRow("category without files") << cica << "Empty" << true << QStringList{};
    // Names are compared with case, so "games" does not find "Games".
    QTest::newRow("category name in other case") << cica << "games" << true << QStringList{};
    // As a LIKE pattern this would match CICA/Windows and return its seven games. Compared for
    // equality it matches no source.
    QTest::newRow("source name as pattern") << "CICA%" << "Games" << true << QStringList{};
    QTest::newRow("category % alone") << cica << "%" << true << QStringList{};
    QTest::newRow("category * alone") << cica << "*" << true << QStringList{};
    // As a pattern, "Util%" would also take in Utilities, Util_es and Util*, and a comparison that
    // ignored case or accents would mix the three spellings of Cafe. One file per category shows
    // any such mixing as an extra row.
    for (const Category &c : oddCategories)
        QTest::addRow("%s / %s", qPrintable(c.source), qPrintable(c.name))
            << c.source << c.name << false << QStringList{c.file + "|1995-06-01|0"};
}

void AnswerTableTest::selects()
{
    QFETCH(QString, source);
    QFETCH(QString, category);
    QFETCH(bool, allFiles);
    QFETCH(QStringList, expected);

    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(source, category,
                          allFiles ? ReportSelection::AllFiles : ReportSelection::NewFiles),
             AnswerTable::BuildResult::Built);
    // The answer must be a regular file under this exact name, not just rows held in memory.
    QVERIFY(QFileInfo(f->priv() + "/TARNSET.DB").isFile());
    QVERIFY(answer.open());
    // count() returns an optional, so a count that failed can't pass for the 0 expected of an
    // empty category.
    QCOMPARE(answer.count(), std::optional<qint64>(expected.size()));
    QCOMPARE(answerRows(answer), expected);
}

// Checks the fields that the short strings of answerRows() leave out, using one full row and the
// row without a date.
void AnswerTableTest::rowsCarryTheAnswerFields()
{
    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(cica, "Games", ReportSelection::NewFiles), AnswerTable::BuildResult::Built);
    QList<AnswerRow> rows;
    // Row numbers start at 1, and the callback returns true to be given the next row.
    QVERIFY(answer.read(1, [&](const AnswerRow &row) {
        rows << row;
        return true;
    }));
    QCOMPARE(rows.size(), 5);
    // The list counts from 0 and the table from 1. Xword.zip is at index 0 as row 1, so chess4.zip
    // is at index 1 as row 2.
    const AnswerRow &chess = rows.at(1);
    QCOMPARE(chess.row, qint64(2));
    // The answer carries the source's description, not the name "CICA/Windows" that the query was
    // given.
    QCOMPARE(chess.sourceDescription, QString("CICA Windows Internet Site"));
    QCOMPARE(chess.categoryName, QString("Games"));
    QCOMPARE(chess.pathName, QString("/pub/games"));
    QCOMPARE(chess.date, QDate(1995, 11, 30));
    QCOMPARE(chess.fileName, QString("chess4.zip"));
    QCOMPARE(chess.seenInLastUpload, std::optional<int>(0));
    QCOMPARE(chess.description, QString("Chess with a 3D board"));
    // nodate.zip sorts last of the five by name. Its missing date must come back invalid, not as
    // some default day.
    QVERIFY(!rows.at(4).date.isValid());
}

void AnswerTableTest::answerTableHasTheFieldsAndTypes()
{
    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(cica, "Games", ReportSelection::AllFiles), AnswerTable::BuildResult::Built);
    // Closed first, so that the check below goes through a connection of its own to what is on
    // disk.
    answer.close();

    // Read the stored definition back from the file itself.
    Database db;
    // Opening read-only does not create a missing file, so an absent answer fails here and not
    // later as an empty field list.
    QVERIFY(db.open(answer.path(), SQLITE_OPEN_READONLY));
    Statement info = db.prepare("SELECT name, type FROM pragma_table_info('TARNSET')");
    QStringList fields;
    while (info.step() == SQLITE_ROW)
        fields << info.text(0) + ": " + info.text(1);
    QCOMPARE(fields, (QStringList{"Source Description: TEXT(60)", "Category Name: TEXT(80)",
                                  "Path Name: TEXT(128)", "Date: DATE", "File Name: TEXT(25)",
                                  "Seen In Last Upload: SMALLINT", "Description: TEXT(128)"}));
}

void AnswerTableTest::filesTableWithoutKeyIsRefused()
{
    // FILES.DB's key keeps every joined row distinct; a table file written
    // by another program without the key could hold the same file twice, so
    // it is refused, and left as it was.
    f->reconnect();
    const QString files = f->cica() + "/FILES.DB";
    QVERIFY(QFile::remove(files));
    {
        // This block ends the life of the writing connection before the file's bytes are read for
        // the comparison.
        Database db;
        QVERIFY(db.open(files, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(db.exec("CREATE TABLE FILES (\"Source Name\" TEXT(15) NOT NULL,"
                        " \"Path Name\" TEXT(128) NOT NULL, \"Date\" DATE NOT NULL,"
                        " \"File Name\" TEXT(25) NOT NULL, \"Seen In Last Upload\" SMALLINT DEFAULT 0,"
                        " \"Description\" TEXT(128) NOT NULL DEFAULT '')"));
        // With a key over source, path, date and file name the second of these inserts would fail.
        // That all three succeed proves that the table has no such key.
        for (int i = 0; i < 3; ++i)
            QVERIFY(db.exec("INSERT INTO FILES VALUES ('CICA/Windows', '/pub/games', '1995-01-02',"
                            " 'twice.zip', 0, 'Same row')"));
    }
    QFile before(files);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    QVERIFY(!f->catalogue().open(Table::Files));
    // The message lists the key's columns in order, each with its collation, so the text depends
    // on both.
    QVERIFY2(f->catalogue().lastError().contains(
                 "it has no primary key (\"Source Name\" BINARY, \"Path Name\" BINARY,"
                 " \"Date\" BINARY, \"File Name\" BINARY)"),
             qPrintable(f->catalogue().lastError()));
    // Byte for byte the same file: refusing it must neither add the key nor rewrite anything.
    QFile after(files);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

void AnswerTableTest::eachRunReplacesTheAnswer()
{
    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(cica, "Games", ReportSelection::AllFiles), AnswerTable::BuildResult::Built);
    QCOMPARE(answer.count(), std::optional<qint64>(7));
    // The same object builds again with no close() in between, so build() has to deal with its own
    // earlier answer. Rows added to the old ones would make 8 here instead of 1.
    QCOMPARE(answer.build(cica, "Util%", ReportSelection::NewFiles), AnswerTable::BuildResult::Built);
    QCOMPARE(answerRows(answer), QStringList{"pct.zip|1995-06-01|0"});

    // A second table object, as a later browser visit has, replaces it too.
    answer.close();
    AnswerTable later(f->catalogue());
    QCOMPARE(later.build(cica, "Empty", ReportSelection::AllFiles), AnswerTable::BuildResult::Built);
    QVERIFY(later.open());
    // Zero, and not the one row of the Util% answer that was in the file before.
    QCOMPARE(later.count(), std::optional<qint64>(0));
}

void AnswerTableTest::leftOverOrCorruptAnswerIsRebuilt()
{
    const QString file = f->priv() + "/TARNSET.DB";
    {
        // Has no SQLite header, so open() must report an error, while build() must replace the
        // file without needing to read it.
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        // SQLite looks for a rollback journal under this name when it opens the database. A build
        // that replaced the table alone would leave a foreign journal beside the new file.
        QFile journal(file + "-journal");
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(QByteArray(1024, '\xd9'));
    }
    AnswerTable corrupt(f->catalogue());
    QVERIFY(!corrupt.open());
    QVERIFY(!corrupt.lastError().isEmpty());

    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(cica, "Games", ReportSelection::NewFiles), AnswerTable::BuildResult::Built);
    QVERIFY(answer.open());
    QCOMPARE(answer.count(), std::optional<qint64>(5));
    QVERIFY(!QFileInfo::exists(file + "-journal"));

    // A lower-case file left by another program is the same table.
    answer.close();
    QVERIFY(QFile::rename(file, f->priv() + "/tarnset.db"));
    QCOMPARE(answer.build(cica, "Util*", ReportSelection::NewFiles), AnswerTable::BuildResult::Built);
    // Where file names are case-sensitive, a build that ignored tarnset.db would leave two tables
    // and a count of 2.
    QCOMPARE(QDir(f->priv()).entryList({"*.db", "*.DB"}, QDir::Files).size(), 1);
    QCOMPARE(answerRows(answer), QStringList{"star.zip|1995-06-01|0"});
}

// Builds a good answer first, so that there is something a failed build could wrongly leave
// behind.
void AnswerTableTest::failedQueryLeavesNoAnswer()
{
    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(cica, "Games", ReportSelection::NewFiles), AnswerTable::BuildResult::Built);
    // Closing the table makes the query fail while the private folder stays writable, which
    // separates QueryFailed from CannotWrite.
    f->catalogue().close(Table::Files);
    QCOMPARE(answer.build(cica, "Games", ReportSelection::NewFiles),
             AnswerTable::BuildResult::QueryFailed);
    QVERIFY(!answer.lastError().isEmpty());
    // The earlier answer must go too, or its rows could be shown as the result of the query that
    // failed.
    QVERIFY(!QFileInfo::exists(answer.path()));
    QVERIFY(!answer.open());
}

void AnswerTableTest::unwritablePrivFailsCleanly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow(":priv: is a file") << "file";
    QTest::newRow(":priv: does not exist") << "missing";
    QTest::newRow("answer table is a folder") << "folder";
}

void AnswerTableTest::unwritablePrivFailsCleanly()
{
    QFETCH(QString, kind);
    // Tests may run as root, whom file modes do not stop; these cannot be written by anyone.
    QString priv = f->path("priv-" + kind);
    // The kind "missing" matches neither branch: nothing is created, so the private folder simply
    // isn't there.
    if (kind == "file") {
        QFile file(priv);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(priv + "/TARNSET.DB"));
    }
    TableFilesCatalogue catalogue(Aliases(f->cica(), priv));
    // The source tables are opened and checked beforehand, so the build's failure can't come from
    // reading them.
    for (Table table : {Table::Source, Table::Category, Table::Files})
        QVERIFY(catalogue.open(table));
    AnswerTable answer(catalogue);
    QCOMPARE(answer.build(cica, "Games", ReportSelection::NewFiles),
             AnswerTable::BuildResult::CannotWrite);
    QVERIFY2(answer.lastError().contains(priv), qPrintable(answer.lastError()));
    QVERIFY(!answer.open());
    // remove() counts an answer that isn't there as removed, so it succeeds for "file" and
    // "missing". A folder in the table's place is not deleted and gives false.
    QCOMPARE(answer.remove(), kind != "folder");
}

void AnswerTableTest::readsFromAnyRowAndStopsEarly()
{
    QVERIFY(f->addCategory(cica, "Many", "/pub/many"));
    QVERIFY(f->addManyFiles(cica, "/pub/many", 500));
    AnswerTable answer(f->catalogue());
    QCOMPARE(answer.build(cica, "Many", ReportSelection::AllFiles), AnswerTable::BuildResult::Built);
    QCOMPARE(answer.count(), std::optional<qint64>(500));

    QList<qint64> rows;
    QStringList names;
    // Reading includes the start row and ends after the last one: from 498 of 500 that makes three
    // rows.
    QVERIFY(answer.read(498, [&](const AnswerRow &row) {
        rows << row.row;
        return true;
    }));
    QCOMPARE(rows, (QList<qint64>{498, 499, 500}));
    rows.clear();
    QDate last;
    bool sorted = true;
    // The callback returns false on the tenth row, when the size is no longer below 10. read()
    // must still return true, since stopping early is no error.
    QVERIFY(answer.read(1, [&](const AnswerRow &row) {
        // The first row has no predecessor, hence the isEmpty() test. Equal dates count as sorted.
        sorted = sorted && (rows.isEmpty() || row.date >= last);
        last = row.date;
        rows << row.row;
        return rows.size() < 10;
    }));
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows.first(), qint64(1));
    QVERIFY(sorted);
}

// No widgets are used, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(AnswerTableTest)
#include "tst_answertable.moc"
