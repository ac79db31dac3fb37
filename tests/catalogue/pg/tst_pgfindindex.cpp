// Find in Catalogue's index table on a server: the pass that brings it in
// line with FILES window by window, a pass stopped half way, the lock, and
// searches while the table is behind, missing or not the index at all.
#include "catalogue/FindIndexer.h"
#include "catalogue/FindSearch.h"
#include "catalogue/server/PgFind.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFindIndex.h"
#include "tests/support/pg/PgTestServer.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;

namespace {
// Two sources share the tables, so a test can show that a pass over one leaves the other's rows
// alone.
const QString source = QStringLiteral("CICA/Windows");
const QString other = QStringLiteral("SimTel/Win3");

// "path|date|name|new" rows of a source, in key order: new is true or false, from
// the index's mark or from FILES' "Seen In Last Upload".
QStringList keysOf(pg::Connection &db, const char *table, const QString &sourceName)
{
    // The index keeps a boolean, while FILES keeps a number where 0 means new. A null there would
    // make the whole joined string null, so coalesce turns it into false and the row still
    // compares.
    const QByteArray mark = qstrcmp(table, pg::findTable) == 0 ? QByteArray("\"New\"")
                                                                : QByteArray("coalesce(\"Seen In Last Upload\" = 0, false)");
    // The table name is pasted in as it stands, so FILES has to come with its double quotes. The
    // source name is bound as a parameter. The order matters too: callers compare the two tables'
    // lists element by element.
    const QByteArray sql = "SELECT \"Path Name\" || '|' || \"Date\" || '|' || \"File Name\" || '|' || " + mark + " FROM "
        + table + " WHERE \"Source Name\" = $1 ORDER BY \"Path Name\", \"Date\", \"File Name\"";
    const pg::Result r = db.exec(sql.constData(), {sourceName});
    QStringList keys;
    for (int i = 0; i < r.rows(); ++i)
        keys << r.text(i, 0);
    // A failed query has no rows and would pass for an empty table, which some tests expect. The
    // extra entry makes such a comparison fail and shows the server's message.
    if (!r.ok())
        keys << QStringLiteral("<failed: %1>").arg(db.lastError());
    return keys;
}

// The index table's indexes besides its key.
QStringList searchIndexes(pg::Connection &db)
{
    // Sorting by name lets callers compare with a fixed list: dates, names, words.
    const pg::Result r = db.exec("SELECT indexname FROM pg_indexes WHERE tablename = 'tarnwick_find'"
                                 " AND indexname <> 'tarnwick_find_pkey' ORDER BY 1");
    QStringList names;
    for (int i = 0; i < r.rows(); ++i)
        names << r.text(i, 0);
    if (!r.ok())
        names << QStringLiteral("<failed: %1>").arg(db.lastError());
    return names;
}

// Twelve files of a source: three categories, four dates.
QStringList twelveFiles()
{
    QStringList rows;
    // The leading slash is cut off and the day is used twice: "/b" and day 3 give
    // "b|1995-03-01|file3b.zip". Paths run outermost and days within them, so the list is in key
    // order and index 5 is path b, day 2.
    for (const char *path : {"/a", "/b", "/c"})
        for (int day = 1; day <= 4; ++day)
            rows << QStringLiteral("%1|1995-0%2-01|file%2%1.zip").arg(QLatin1String(path).mid(1)).arg(day);
    return rows;
}
} // namespace

// Tests change FILES through admin_, which leaves the index table behind, then run a PgFindCatchUp
// or a search built from aliases_ and compare the two tables. One server serves the whole run; Qt
// Test calls init before each test row, so no rows carry over from one to the next.
class PgFindIndexTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    // Declared after server_, so it is destroyed first and the connection ends before the server
    // object does.
    pg::Connection admin_;
    QTemporaryDir dir_;
    // Tests hand this to the passes, searches and indexer they make, which is how those reach the
    // test server. It is usable once initTestCase has set the connection string.
    Aliases aliases_;

    // "path|date|name" rows into FILES, with a description that names them.
    bool addFiles(const QString &sourceName, const QStringList &rows, int seen = 1)
    {
        // The one value of seen goes to every row of the call: 1 for a file seen in the last
        // upload, 0 for a new one. Tests that need both call this twice.
        for (const QString &row : rows) {
            const QStringList f = row.split(QLatin1Char('|'));
            // The values go in by position, so they must follow the column order of FILES. The
            // description for file3b.zip becomes "Tool file3b.zip for Windows", which is why
            // searches for "tool" or "windows" find the files added here.
            if (!admin_.run("INSERT INTO \"FILES\" VALUES ($1, $2, $3::date, $4, $5, $6)",
                            {sourceName, f[0], f[1], f[2], seen, QStringLiteral("Tool %1 for Windows").arg(f[2])}))
                return false;
        }
        return true;
    }

    // Takes the same row form as addFiles. The whole key is matched because files can share path
    // and date: file2a.zip and new1.zip are both in a on 1995-02-01.
    bool removeFile(const QString &sourceName, const QString &row)
    {
        const QStringList f = row.split(QLatin1Char('|'));
        return admin_.run("DELETE FROM \"FILES\" WHERE \"Source Name\" = $1 AND \"Path Name\" = $2"
                          " AND \"Date\" = $3::date AND \"File Name\" = $4",
                          {sourceName, f[0], f[1], f[2]});
    }

    // Gives back a pass that holds the lock and is open, or null after a warning with the reason.
    // The lock lasts as long as the pass, so callers let one go out of scope before they ask for
    // the next. A rowsPerCommit of 0 stands for the default window.
    std::unique_ptr<PgFindCatchUp> openPass(int rowsPerCommit = 0)
    {
        auto pass = std::make_unique<PgFindCatchUp>(aliases_);
        pass->setRowsPerCommit(rowsPerCommit);
        bool remade = false;
        // The lock comes first: when it is refused, open is not tried.
        if (!pass->tryLock() || !pass->open(false, &remade)) {
            qWarning("%s", qPrintable(pass->lastError()));
            return nullptr;
        }
        return pass;
    }

    // Runs a search and gives the file names found, sorted, so the order of the hits plays no part
    // in comparisons. A hit whose file is no longer in the tables gets " (gone)" after its name,
    // and a failed search gives one entry with the error.
    QStringList found(const QString &text, const FindFilter &filter = {})
    {
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(aliases_);
        FindSearch &search = *searchMade;
        if (!search.run(text, filter))
            return {QStringLiteral("<failed: %1>").arg(search.lastError())};
        QStringList names;
        for (const FindHit &hit : search.hits(0, 100).value_or(std::vector<FindHit>{})) {
            const FindRow row = search.row(hit).value_or(FindRow{});
            names << row.fileName + (row.inTables ? QString() : QStringLiteral(" (gone)"));
        }
        names.sort();
        return names;
    }

private slots:
    void initTestCase()
    {
        // The server must be running before its connection string can be asked for below.
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
        aliases_ = Aliases(dir_.filePath(QStringLiteral("cica")), dir_.filePath(QStringLiteral("priv")));
        aliases_.setCatalogueServer(server_->connectionString());
    }

    void init()
    {
        // CASCADE takes the tables and their indexes along with the schema. Opening the catalogue
        // then makes them again, the index table included: aFirstFillMakesTheSearchIndexesLast
        // expects its three search indexes before any pass has run.
        QVERIFY2(admin_.run("DROP SCHEMA public CASCADE"), qPrintable(admin_.lastError()));
        QVERIFY(admin_.run("CREATE SCHEMA public"));
        PgCatalogue catalogue(aliases_, aliases_.catalogueServer());
        QVERIFY2(catalogue.open(Table::Files), qPrintable(catalogue.lastError()));
    }

    void passBringsTheIndexInLine_data()
    {
        QTest::addColumn<int>("rowsPerCommit");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("marked"); // made new
        const QStringList all = twelveFiles();
        // The three land in different places in key order: new1.zip right after file2a.zip with
        // the same path and date, new2.zip between two dates of b, and last.zip after the last
        // path.
        const QStringList some{"a|1995-02-01|new1.zip", "b|1995-03-15|new2.zip", "d|1996-01-01|last.zip"};
        // Besides the two ends these are file2b.zip and file3b.zip, neighbours in key order, which
        // a window of 2 counted from the start would part.
        const QStringList ends{all.first(), all[5], all[6], all.last()};
        // The sizes go from one row per window through 5, which does not divide twelve, to 12,
        // which ends exactly on the last file.
        for (int rows : {1, 2, 5, 12, 0}) {
            const QByteArray per = rows ? "a window of " + QByteArray::number(rows) : QByteArray("the default window");
            const QStringList none;
            QTest::newRow(per + ": files added") << rows << some << none << none;
            QTest::newRow(per + ": first, middle and last removed") << rows << none << ends << none;
            QTest::newRow(per + ": added and removed") << rows << some << ends << none;
            QTest::newRow(per + ": every file removed") << rows << none << all << none;
            // Removes indexes 2 to 4 and marks 0, 5, 6 and 11. The two sets do not overlap, so the
            // pass should report three removed and four marks changed.
            QTest::newRow(per + ": marks changed, files removed") << rows << none << all.mid(2, 3) << ends;
        }
    }

    void passBringsTheIndexInLine()
    {
        QFETCH(int, rowsPerCommit);
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, marked);
        QVERIFY(addFiles(source, twelveFiles()));
        QVERIFY(addFiles(other, {"x|1995-01-01|other.zip"}));
        {
            // The inner block ends this pass and its lock before the second one is opened further
            // down.
            const auto pass = openPass(rowsPerCommit);
            QVERIFY(pass);
            QVERIFY2(pass->catchUp(source, {}), qPrintable(pass->lastError()));
            // Read before the next catchUp, since the figures are those of the latest call.
            QCOMPARE(pass->lastStats().added, qint64(12));
            QVERIFY2(pass->catchUp(other, {}), qPrintable(pass->lastError()));
        }
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));

        QVERIFY(addFiles(source, added));
        for (const QString &row : removed)
            QVERIFY(removeFile(source, row));
        // The date can be left out of the condition because the file names in twelveFiles carry
        // the day.
        for (const QString &row : marked) {
            const QStringList f = row.split(QLatin1Char('|'));
            QVERIFY(admin_.run("UPDATE \"FILES\" SET \"Seen In Last Upload\" = 0 WHERE \"Source Name\" = $1"
                               " AND \"Path Name\" = $2 AND \"File Name\" = $3",
                               {source, f[0], f[2]}));
        }
        // And one new file seen again.
        QVERIFY(admin_.run("UPDATE \"FILES\" SET \"Seen In Last Upload\" = 1 WHERE \"Source Name\" = $1"
                           " AND \"File Name\" = 'new2.zip'", {source}));
        const auto pass = openPass(rowsPerCommit);
        QVERIFY(pass);
        QVERIFY2(pass->catchUp(source, {}), qPrintable(pass->lastError()));
        QCOMPARE(pass->lastStats().added, qint64(added.size()));
        QCOMPARE(pass->lastStats().removed, qint64(removed.size()));
        // A marked file that was also removed would count as removed and not as a changed mark, so
        // it is left out of the expected number.
        int stillThere = 0;
        for (const QString &row : marked)
            stillThere += !removed.contains(row);
        QCOMPARE(pass->lastStats().marksChanged, qint64(stillThere));
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));
        // Another source's rows are no business of this pass.
        QCOMPARE(keysOf(admin_, pg::findTable, other), QStringList{"x|1995-01-01|other.zip|false"});
        const auto counts = pass->indexCounts();
        QVERIFY(counts);
        QCOMPARE(*counts, *pass->tableCounts());
    }

    // A pass that fills an empty table makes the search indexes once every
    // source is in; searches meanwhile find the same files.
    void aFirstFillMakesTheSearchIndexesLast_data()
    {
        QTest::addColumn<bool>("filledBefore");
        QTest::addColumn<bool>("stopFirst"); // the first source's pass stopped after one commit
        QTest::addColumn<bool>("earlierIndex"); // the whole key in date order instead of the dates
        QTest::newRow("an empty table") << false << false << false;
        QTest::newRow("an empty table, the first source stopped half way") << false << true << false;
        QTest::newRow("a table with rows keeps its indexes") << true << false << false;
        QTest::newRow("a table with rows and an earlier index") << true << false << true;
    }

    void aFirstFillMakesTheSearchIndexesLast()
    {
        QFETCH(bool, filledBefore);
        QFETCH(bool, stopFirst);
        QFETCH(bool, earlierIndex);
        const QStringList all{"tarnwick_find_dates", "tarnwick_find_names", "tarnwick_find_words"};
        // The starting point: the freshly made table has its search indexes before a pass has
        // touched it.
        QCOMPARE(searchIndexes(admin_), all);
        if (filledBefore) {
            QVERIFY(addFiles(other, {"x|1995-01-01|other.zip"}));
            QVERIFY(openPass()->catchUp(other, {}));
            QCOMPARE(searchIndexes(admin_), all);
        }
        QVERIFY(addFiles(source, twelveFiles()));
        if (earlierIndex) {
            // Puts the table in the state the row's name describes: the dates index is gone and
            // one over the whole key, newest first, stands in its place.
            QVERIFY2(admin_.run("DROP INDEX tarnwick_find_dates"), qPrintable(admin_.lastError()));
            QVERIFY(admin_.run("CREATE INDEX tarnwick_find_newest ON tarnwick_find"
                               " (\"Date\" DESC, \"Source Name\", \"Path Name\", \"File Name\")"));
        }
        // Gives the other source a file the index lacks. Without filledBefore that source has no
        // rows in the index at all while the first is filled, so the fill is not complete after
        // the first pass.
        QVERIFY(addFiles(other, {"y|1996-01-01|tool2.zip"}));
        {
            auto pass = openPass(5);
            QVERIFY(pass);
            // The callback returns true to go on. With stopFirst it says yes at the first question
            // and no at the second, so one window of 5 is committed and catchUp returns false.
            int asked = 0;
            QCOMPARE(pass->catchUp(source, [&] { return !stopFirst || ++asked < 2; }), !stopFirst);
            // The earlier index gives way to the dates' at the first pass.
            QCOMPARE(searchIndexes(admin_), filledBefore ? all : QStringList());
            // The search sees what the index holds so far: 12 files, or 5 after the stop, and
            // other.zip if it was filled before. The newly added tool2.zip is not counted, as its
            // source has not been caught up.
            QCOMPARE(found(QStringLiteral("tool")).size(), (stopFirst ? 5 : 12) + (filledBefore ? 1 : 0));
        }
        {
            const auto pass = openPass(5);
            QVERIFY(pass);
            QVERIFY2(pass->catchUp(other, {}), qPrintable(pass->lastError()));
            // Every source has rows now, the stopped one some of its own.
            QCOMPARE(searchIndexes(admin_), all);
            // With stopFirst this adds the remaining seven files to a table that already has its
            // search indexes back.
            QVERIFY2(pass->catchUp(source, {}), qPrintable(pass->lastError()));
        }
        QCOMPARE(searchIndexes(admin_), all);
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));
        QCOMPARE(keysOf(admin_, pg::findTable, other), keysOf(admin_, "\"FILES\"", other));
        // Twelve files and tool2.zip make 13, and other.zip makes 14 where it was there before.
        QCOMPARE(found(QStringLiteral("tool")).size(), 13 + (filledBefore ? 1 : 0));
        // The text starts inside a word, so this checks that parts of names are found after the
        // indexes were made again.
        QCOMPARE(found(QStringLiteral("ool2")), QStringList{"tool2.zip"});
    }

    void stoppedPassIsCompletedByTheNext()
    {
        QVERIFY(addFiles(source, twelveFiles()));
        auto pass = openPass(5);
        QVERIFY(pass);
        int asked = 0;
        // The second question is answered with no, after one window of 5. A stop asked for is not
        // an error: catchUp returns false and lastError stays empty, which tells it from a
        // failure.
        QVERIFY(!pass->catchUp(source, [&] { return ++asked < 2; }));
        QVERIFY2(pass->lastError().isEmpty(), qPrintable(pass->lastError()));
        QCOMPARE(keysOf(admin_, pg::findTable, source).size(), 5);
        // What was written is searched meanwhile.
        QCOMPARE(found(QStringLiteral("tool")).size(), 5);
        // The same pass object can go on after a stop. It adds the 7 files still lacking, not all
        // twelve again, and its figures start afresh.
        QVERIFY(pass->catchUp(source, {}));
        QCOMPARE(pass->lastStats().added, qint64(7));
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));
    }

    void aRoleWithTheDocumentedGrantsKeepsTheIndex()
    {
        QVERIFY(addFiles(source, twelveFiles()));
        // Roles belong to the server and not to the schema, so init does not remove one. The
        // result is not checked.
        admin_.run("DROP ROLE IF EXISTS clerk");
        QVERIFY(admin_.run("CREATE ROLE clerk LOGIN"));
        // A schema made with CREATE SCHEMA gives other roles no rights, so clerk could not reach
        // its tables without this.
        QVERIFY(admin_.run("GRANT USAGE ON SCHEMA public TO clerk"));
        QVERIFY(admin_.run("GRANT SELECT, INSERT, UPDATE, DELETE ON \"SOURCE\", \"CTGRY\", \"FILES\" TO clerk"));
        // Clerk does not own the table, and PostgreSQL lets a table's owner, not a role with mere
        // grants, make or drop its indexes. The fill of the empty table below must therefore
        // succeed without that right.
        QVERIFY(admin_.run("GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON tarnwick_find TO clerk"));
        // A copy, so that the other tests' aliases_ keeps its own connection string.
        Aliases clerk = aliases_;
        clerk.setCatalogueServer(server_->connectionString(QString::fromLatin1(PgTestServer::database), QStringLiteral("clerk")));
        PgFindCatchUp pass(clerk);
        bool remade = false;
        QVERIFY(pass.tryLock());
        QVERIFY2(pass.open(true, &remade), qPrintable(pass.lastError()));
        QVERIFY2(pass.catchUp(source, {}), qPrintable(pass.lastError()));
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));
        // Has to empty the table with the granted rights alone. The check after it reads as
        // admin_, and a failed read would show up as an entry.
        QVERIFY2(pass.dropAll(), qPrintable(pass.lastError()));
        QCOMPARE(keysOf(admin_, pg::findTable, source), QStringList());
    }

    void bothReadingOrdersGiveTheSameList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onlyNew");
        QTest::addColumn<bool>("bestFirst");
        QTest::addColumn<QDate>("from");
        // Five texts with both settings of the two flags make twenty rows. The start date is set
        // just where both flags are on.
        for (const char *text : {"windows", "tool", "file2*", "le3", "\"for windows\""})
            for (int onlyNew = 0; onlyNew < 2; ++onlyNew)
                for (int best = 0; best < 2; ++best)
                    QTest::addRow("%s%s%s", text, onlyNew ? ", only new" : "", best ? ", best first" : "")
                        << QString::fromLatin1(text) << bool(onlyNew) << bool(best)
                        << (best && onlyNew ? QDate(1995, 2, 1) : QDate());
    }

    void bothReadingOrdersGiveTheSameList()
    {
        QFETCH(QString, text);
        QFETCH(bool, onlyNew);
        QFETCH(bool, bestFirst);
        QFETCH(QDate, from);
        QStringList rows = twelveFiles();
        // The first six files are added as seen and the other six as new, so onlyNew has something
        // to leave out. Both files of the other source are new.
        QVERIFY(addFiles(source, rows.mid(0, 6)));
        QVERIFY(addFiles(source, rows.mid(6), 0));
        QVERIFY(addFiles(other, {"a|1995-03-01|file3x.zip", "x|1995-04-01|elsewhere.zip"}, 0));
        for (const QString &name : {source, other})
            QVERIFY(openPass()->catchUp(name, {}));
        FindFilter filter;
        filter.onlyNew = onlyNew;
        filter.bestFirst = bestFirst;
        filter.from = from;
        QStringList lists[2];
        // There are 14 files in total, so a threshold of 1000 lies above any number of hits and
        // one of 0 does not. The two runs thus fall on different sides of it. The names are kept
        // in hit order, unlike in found, because the order is what is compared.
        for (int sortBelow : {1000, 0}) {
            PgFindSearch search(aliases_);
            search.setSortBelow(sortBelow);
            QVERIFY(search.run(text, filter));
            const auto hits = search.hits(0, 100);
            QVERIFY(hits);
            for (const FindHit &hit : *hits)
                lists[sortBelow ? 0 : 1] << search.row(hit).value_or(FindRow{}).fileName;
        }
        // Two empty lists would be equal and show nothing. For "file2*" with both flags on,
        // file2c.zip of 1995-02-01 is the one file left, so the start date must include its own
        // day.
        QVERIFY(!lists[0].isEmpty());
        QCOMPARE(lists[1], lists[0]);
    }

    void onePassAtATime()
    {
        // Held by pointer so that its session can be ended in the middle of the test.
        auto first = std::make_unique<PgFindCatchUp>(aliases_);
        PgFindCatchUp second(aliases_);
        QVERIFY(first->tryLock());
        // tryLock must answer at once: one that waited would hang here, since the first pass is
        // let go further down by this same function.
        QVERIFY(!second.tryLock());
        // The server lets go once the first one's session has ended.
        first.reset();
        QTRY_VERIFY(second.tryLock());
    }

    void searchesShowWhatTheTablesHoldNow()
    {
        QVERIFY(addFiles(source, {"a|1995-01-01|kept.zip", "a|1995-01-02|gone.zip"}));
        QVERIFY(addFiles(source, {"a|1995-01-03|fresh.zip"}, 0));
        QVERIFY(openPass()->catchUp(source, {}));
        FindFilter onlyNew;
        onlyNew.onlyNew = true;
        QCOMPARE(found(QStringLiteral("windows"), onlyNew), QStringList{"fresh.zip"});

        // Behind the index's back: a file removed, a mark changed, a file
        // added. Until the pass the removed file shows as gone and the
        // filter goes by the marks as the index has them.
        QVERIFY(removeFile(source, QStringLiteral("a|1995-01-02|gone.zip")));
        QVERIFY(admin_.run("UPDATE \"FILES\" SET \"Seen In Last Upload\" = 0 WHERE \"File Name\" = 'kept.zip'"));
        QVERIFY(addFiles(source, {"a|1995-01-04|later.zip"}));
        QCOMPARE(found(QStringLiteral("windows")), (QStringList{"fresh.zip", "gone.zip (gone)", "kept.zip"}));
        QCOMPARE(found(QStringLiteral("windows"), onlyNew), QStringList{"fresh.zip"});
        QVERIFY(openPass()->catchUp(source, {}));
        // One pass settles the three changes: gone.zip is dropped, later.zip is added, and
        // kept.zip now passes the filter for new files as well.
        QCOMPARE(found(QStringLiteral("windows")), (QStringList{"fresh.zip", "kept.zip", "later.zip"}));
        QCOMPARE(found(QStringLiteral("windows"), onlyNew), (QStringList{"fresh.zip", "kept.zip"}));
    }

    void withoutTheIndexTableSearchesReadFiles_data()
    {
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("madeAgain");
        // An empty statement means that the table stays dropped and nothing takes its place.
        QTest::newRow("dropped") << QByteArray() << QByteArray() << true;
        // This table has no "New" column, and its old.zip is not in FILES. The comparison after
        // the pass would show that row if it were still there.
        QTest::newRow("the index as an earlier version made it")
            << QByteArray("CREATE TABLE tarnwick_find (\"Source Name\" text, \"Path Name\" text, \"Date\" date,"
                          " \"File Name\" text, \"Words\" tsvector)")
            << QByteArray("INSERT INTO tarnwick_find VALUES ('" + source.toUtf8() + "', 'a', '1995-01-01', 'old.zip', 'old')")
            << true;
        // The note in its single row is read back at the end to show that the refused table was
        // left untouched.
        QTest::newRow("a table of that name that is not the index")
            << QByteArray("CREATE TABLE tarnwick_find (\"Source Name\" text, note text)")
            << QByteArray("INSERT INTO tarnwick_find VALUES ('mine', 'kept')") << false;
    }

    void withoutTheIndexTableSearchesReadFiles()
    {
        QFETCH(QByteArray, replace);
        QFETCH(QByteArray, row);
        QFETCH(bool, madeAgain);
        QVERIFY(addFiles(source, {"a|1995-01-01|vbrun300.zip", "a|1995-01-02|other.zip"}));
        QVERIFY(admin_.run("DROP TABLE tarnwick_find"));
        if (!replace.isEmpty()) {
            QVERIFY(admin_.run(replace.constData()));
            QVERIFY(admin_.run(row.constData()));
        }
        QCOMPARE(found(QStringLiteral("vbrun300")), QStringList{"vbrun300.zip"});
        // Part of a name is found as well while the search has no index table to use.
        QCOMPARE(found(QStringLiteral("brun30")), QStringList{"vbrun300.zip"});

        // The next pass's connection makes a missing table again; one that is
        // not the index is refused, named, and left as it is.
        PgFindCatchUp pass(aliases_);
        bool remade = false;
        QVERIFY(pass.tryLock());
        QCOMPARE(pass.open(false, &remade), madeAgain);
        // Kept in a copy before further calls are made on the pass.
        const QString error = pass.lastError();
        if (madeAgain) {
            QVERIFY(pass.catchUp(source, {}));
            QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));
        } else {
            QVERIFY2(error.contains(QLatin1String("tarnwick_find")) && error.contains(QLatin1String("not the index")),
                     qPrintable(error));
            const pg::Result r = admin_.exec("SELECT note FROM tarnwick_find");
            QCOMPARE(r.rows(), 1);
            QCOMPARE(r.text(0, 0), QStringLiteral("kept"));
        }
        // The same search gives the same answer after the pass, whether the table was made again
        // or refused.
        QCOMPARE(found(QStringLiteral("vbrun300")), QStringList{"vbrun300.zip"});
    }

    // A description whose words a tsvector could not hold (under the
    // import's bound of a line) still leaves the other files indexed and
    // found, and is found by its first words, whether searches read the
    // index or FILES.
    void aVeryLongDescriptionLeavesFindWorking_data()
    {
        QTest::addColumn<bool>("readFiles");
        QTest::newRow("searches read the index") << false;
        QTest::newRow("searches read FILES") << true;
    }

    void aVeryLongDescriptionLeavesFindWorking()
    {
        QFETCH(bool, readFiles);
        QString description = QStringLiteral("Opening words");
        // The words must differ, because a tsvector stores a repeated word once. The loop ends
        // after w125000, at 888911 characters.
        for (int i = 0; description.size() < 888905; ++i)
            description += QStringLiteral(" w%1").arg(i);
        QVERIFY(addFiles(source, twelveFiles()));
        QVERIFY(admin_.run("INSERT INTO \"FILES\" VALUES ($1, 'a', '1995-05-01', 'long.txt', 1, $2)",
                           {source, description}));
        QVERIFY(addFiles(other, {"x|1995-01-01|other.zip"}));
        // An index table the pass has not been to yet: searches read FILES.
        if (!readFiles) {
            // A new pass for each source, so the lock of the one before is given up at the end of
            // the loop body.
            for (const QString &name : {source, other}) {
                const auto pass = openPass();
                QVERIFY(pass);
                QVERIFY2(pass->catchUp(name, {}), qPrintable(pass->lastError()));
            }
            QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));
        }
        // The pattern is greedy and takes everything up to the last bar: "a|1995-01-01|file1a.zip"
        // becomes "file1a.zip". long.txt is not in this list, as its description does not contain
        // "windows".
        QStringList all = twelveFiles().replaceInStrings(QRegularExpression(QStringLiteral(".*\\|")), QString());
        all << QStringLiteral("other.zip");
        all.sort();
        QCOMPARE(found(QStringLiteral("windows")), all);
        QCOMPARE(found(QStringLiteral("opening")), QStringList{"long.txt"});
        QCOMPARE(found(QStringLiteral("w5000")), QStringList{"long.txt"});
        // The phrase runs from "Opening" to w13999, 14002 words in a row, far more than a usual
        // search text.
        const QString phrase = description.left(description.indexOf(QLatin1String(" w14000 ")));
        QCOMPARE(found(QLatin1Char('"') + phrase + QLatin1Char('"')), QStringList{"long.txt"});
        // The text now reads w6999 w7001 w7001 w7002. The file has each of these words, so just a
        // check of their order can turn it down.
        QCOMPARE(found(QLatin1Char('"') + QString(phrase).replace(QLatin1String(" w7000 "), QLatin1String(" w7001 "))
                       + QLatin1Char('"')),
                 QStringList{});
        FindFilter best;
        best.bestFirst = true;
        // A phrase and a single word together, best first, so the ranking has to cope with the
        // long file too.
        QCOMPARE(found(QStringLiteral("\"opening words\" w1"), best), QStringList{"long.txt"});
        // The file itself is shown whole.
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(aliases_);
        FindSearch &search = *searchMade;
        QVERIFY(search.run(QStringLiteral("opening"), {}));
        const auto hits = search.hits(0, 1);
        QVERIFY(hits && hits->size() == 1);
        QVERIFY(search.row(hits->front()).value_or(FindRow{}).description == description);
        // Where no pass has run, the search must report the index as behind; after both sources
        // are caught up it must not.
        QCOMPARE(search.indexBehind(), readFiles);
    }

    void indexerCatchesUpAtStartAndAfterImportsAndCleans()
    {
        QVERIFY(addFiles(source, twelveFiles()));
        FindIndexer indexer(aliases_);
        indexer.start();
        // The tables are compared after waitIdle, here and below, because the calls before it may
        // return while the pass is still to be done.
        QVERIFY(indexer.waitIdle(20000));
        QVERIFY2(indexer.problem().isEmpty(), qPrintable(indexer.problem()));
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));

        // The two import calls go on either side of the change to FILES, and the second names the
        // source that has to be caught up.
        indexer.importStarting();
        QVERIFY(addFiles(source, {"z|1996-01-01|added.zip"}));
        indexer.importEnded(source);
        QVERIFY(indexer.waitIdle(20000));
        QCOMPARE(keysOf(admin_, pg::findTable, source), keysOf(admin_, "\"FILES\"", source));

        // The delete is framed by a pair of calls in the same way. It empties FILES of both
        // sources, and the pass that follows must leave no rows of this one in the index.
        indexer.clearing(QString());
        QVERIFY(admin_.run("DELETE FROM \"FILES\""));
        indexer.cleared(QString());
        QVERIFY(indexer.waitIdle(20000));
        QCOMPARE(keysOf(admin_, pg::findTable, source), QStringList());
        QVERIFY2(indexer.problem().isEmpty(), qPrintable(indexer.problem()));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(PgFindIndexTest)
#include "tst_pgfindindex.moc"
