// The server's import writes, gathered a step at a time, leave exactly the
// rows that the table files get line by line.
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/Transaction.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgTables.h"
#include "catalogue/server/PgWriter.h"
#include "tests/support/Records.h"
#include "tests/support/pg/PgTestServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;
using tarnwick::testing::fileOf;

namespace {

// Flattens a record to one string, so that a failed comparison prints whole rows. An unset mark is
// written as NULL, which keeps a row with no mark apart from one marked 0.
QString rowText(const FileRecord &r)
{
    return QStringList{r.sourceName, r.pathName, dateKey(r.date), r.fileName,
                       r.seenInLastUpload ? QString::number(*r.seenInLastUpload) : QStringLiteral("NULL"),
                       r.description}
        .join(QLatin1Char('|'));
}

} // namespace

// The tests share one server, started once, and init() empties it before each of them, so no test
// may count on rows left by another.
class PgImportBatchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    // A connection apart from the catalogue under test. It sees only what has been committed, and
    // it plays the other party that changes FILES behind an import. Declared after server_, it is
    // destroyed first, while the server object still exists.
    pg::Connection admin_;

private slots:
    void initTestCase()
    {
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
    }

    // Qt Test calls this before each data row as well as before each plain test, so every script
    // starts on an empty schema. The drop takes the tables with it: a test must open them through
    // a PgCatalogue before admin_ can write to them.
    void init()
    {
        QVERIFY(admin_.run("DROP SCHEMA public CASCADE"));
        QVERIFY(admin_.run("CREATE SCHEMA public"));
    }

    // A seed row has six fields, with the mark fifth and the description sixth. A line of the
    // script has no mark, so its description is fifth.
    void sameRowsAsTheTableFiles_data()
    {
        QTest::addColumn<QStringList>("seed");  // "source|path|date|name|seen|description"
        QTest::addColumn<QStringList>("lines"); // files; "--" ends a step; "category:name|path" a heading

        // The start that most lines share: p + "a.zip|A" gives "S|/p|1995-12-18|a.zip|A", which is
        // source S, path /p, the date, the name and the description A.
        const QString p = QStringLiteral("S|/p|1995-12-18|");
        QTest::newRow("all new") << QStringList{} << QStringList{p + "a.zip|A", p + "b.zip|B", "--", p + "c.zip|C"};
        // No "--" stands between the two lines, so the second meets a row that is still queued and
        // not yet one of the table.
        QTest::newRow("twice in one step") << QStringList{} << QStringList{p + "a.zip|first", p + "a.zip|second"};
        QTest::newRow("twice in two steps")
            << QStringList{} << QStringList{p + "a.zip|first", "--", p + "a.zip|second", "--", p + "a.zip|third"};
        // On one key markOrAdd answers Added, Marked and then Unchanged, as markOrAddSaysWhatItDid
        // shows. Two lines end on the marking; the third goes on to the case where nothing is left
        // to change.
        QTest::newRow("thrice in one step") << QStringList{} << QStringList{p + "a.zip|1", p + "a.zip|2", p + "a.zip|3"};
        // The seeds cover the marks 0, 1, NULL and 2. The row "unlisted" has no line, so a mark
        // that spilled over to the rest of the category would show there. The lines say "new"
        // where the seeds say "old", so a different treatment of the description shows as well.
        QTest::newRow("found again, each kind of mark")
            << QStringList{"S|/p|1995-12-18|zero|0|old", "S|/p|1995-12-18|one|1|old", "S|/p|1995-12-18|blank|NULL|old",
                           "S|/p|1995-12-18|two|2|old", "S|/p|1995-12-18|unlisted|0|old"}
            << QStringList{p + "zero|new", p + "one|new", p + "blank|new", p + "two|new"};
        // The seeding stores an empty date as empty text in the table files and as -infinity on
        // the server. old.zip has to be found under that value, and new.zip is first added with it
        // and then met again a step later.
        QTest::newRow("blank date") << QStringList{"S|/p||old.zip|0|"}
                                    << QStringList{"S|/p||old.zip|x", "S|/p||new.zip|y", "--", "S|/p||new.zip|z"};
        QTest::newRow("letter case is part of the key")
            << QStringList{"S|/p|1995-12-18|abc.zip|0|"}
            << QStringList{p + "ABC.ZIP|upper", p + "abc.zip|lower", p + "Abc.zip|mixed"};
        // The 1994 row is met and the 1995 one is added beside it, so two rows of one name are
        // left, told apart by the date.
        QTest::newRow("a new date is a new row")
            << QStringList{"S|/p|1994-01-01|abc.zip|0|old"}
            << QStringList{"S|/p|1995-01-01|abc.zip|new", "S|/p|1994-01-01|abc.zip|same"};
        // The paths run p, q, p, then q, then p, q. Whatever is kept for a category has to outlast
        // a change to another path and back, both within a step and over a flush. r.zip is added
        // in the second step and met again in the third.
        QTest::newRow("a path that comes back")
            << QStringList{"S|/q|1995-12-18|q.zip|0|"}
            << QStringList{p + "a.zip|", "S|/q|1995-12-18|q.zip|", p + "a.zip|", "--", "S|/q|1995-12-18|q.zip|",
                           "S|/q|1995-12-18|r.zip|", "--", p + "b.zip|", "S|/q|1995-12-18|r.zip|"};
        // S starts with no rows at all, yet x.zip, y.zip and w.zip each come twice, in different
        // steps and with other paths between. A source that was empty at the start must still
        // recognise the rows this same import gave it.
        QTest::newRow("a path that comes back to an empty source")
            << QStringList{}
            << QStringList{"S|/a|1995-12-18|x.zip|", "--", "S|/b|1995-12-18|y.zip|", "S|/c|1995-12-18|w.zip|", "--",
                           "S|/a|1995-12-18|x.zip|", "S|/d|1995-12-18|z.zip|", "S|/b|1995-12-18|y.zip|", "--",
                           "S|/c|1995-12-18|w.zip|", "S|/a|1995-12-18|v.zip|"};
        QTest::newRow("one category over steps")
            << QStringList{"S|/p|1990-01-01|old.zip|0|"}
            << QStringList{p + "a.zip|", "--", p + "b.zip|", "S|/p|1990-01-01|old.zip|", "--", p + "a.zip|",
                           p + "b.zip|", "--", p + "c.zip|"};
        // Path, date and name are the same under S and T, and only T's row is seeded. The source
        // must therefore be part of the match: one a.zip is added and the other is marked.
        QTest::newRow("two sources")
            << QStringList{"T|/p|1995-12-18|a.zip|0|other"}
            << QStringList{p + "a.zip|mine", "T|/p|1995-12-18|a.zip|theirs", p + "a.zip|", "T|/p|1995-12-18|b.zip|"};
        // Quotes, backslashes, braces and commas have a meaning in a Postgres array literal, and
        // tabs and backslashes have one in COPY text. The word NULL is here a real file name and
        // description, and must not turn into a missing value.
        QTest::newRow("awkward text")
            << QStringList{}
            << QStringList{"S|/p \"x\"\\y|1995-12-18|a\"b\\c.zip|{\"quoted\", \\back}", "S|/p|1995-12-18|NULL|NULL",
                           "S|/p|1995-12-18|日本.zip|Grüße\ttab"};
        // A is headed with /a, /a2 and /a3 in three steps, with files added between the headings,
        // and must end at /a3. C has a heading but no file, and still has to be listed.
        QTest::newRow("new source: headings over steps, the last of a name wins")
            << QStringList{}
            << QStringList{"category:A|/a", "S|/a|1995-12-18|a.zip|", "--", "category:B|/b", "S|/b|1995-12-18|b.zip|",
                           "--", "category:A|/a2", "S|/a2|1995-12-18|c.zip|", "--", "category:A|/a3",
                           "S|/a3|1995-12-18|d.zip|", "--", "category:C|/c"};
        // U has a row from the seed, while S and T start empty. The script moves between them
        // within a step and over steps, and a.zip and t.zip are met a second time after other
        // sources were written.
        QTest::newRow("new sources in turn, back and forth")
            << QStringList{"U|/u|1995-12-18|u.zip|0|"}
            << QStringList{"S|/p|1995-12-18|a.zip|", "--", "T|/t|1995-12-18|t.zip|", "S|/p|1995-12-18|b.zip|",
                           "U|/u|1995-12-18|u.zip|", "--", "S|/p|1995-12-18|a.zip|", "T|/t|1995-12-18|t.zip|"};
        // "Utilities" and "utilities" differ only in letter case, and the first is headed again
        // both in the same step and after a flush.
        QTest::newRow("headings")
            << QStringList{}
            << QStringList{"category:Utilities|/p", p + "a.zip|", "category:utilities|/u", "category:Utilities|/p2",
                           "--", "category:Utilities|/p3", "S|/p3|1995-12-18|b.zip|"};
    }

    // Each script runs line by line on table files and a step at a time on
    // the server; both end with the same rows.
    void sameRowsAsTheTableFiles()
    {
        QFETCH(QStringList, seed);
        QFETCH(QStringList, lines);

        QTemporaryDir dir;
        const Aliases aliases(dir.filePath("cica"), dir.filePath("priv"));
        // QTemporaryDir makes its own directory but none below it, so this one has to exist before
        // the tables are created.
        QVERIFY(QDir().mkpath(aliases.cica()));
        TableFilesCatalogue files(aliases);
        QVERIFY(files.create(Table::Files) && files.create(Table::Category));
        QVERIFY(files.open(Table::Files) && files.open(Table::Category));
        PgCatalogue server(aliases, server_->connectionString());
        QVERIFY2(server.open(Table::Files) && server.open(Table::Category), qPrintable(server.lastError()));

        // Holds the source and path pairs that the seed and the lines name, so that the comparison
        // also reads categories no line touched. It is a set because most pairs come up many
        // times.
        std::set<std::pair<QString, QString>> categories;
        for (const QString &row : seed) {
            const QStringList f = row.split(QLatin1Char('|'));
            categories.insert({f[0], f[1]});
            const QString seen = f[4] == u"NULL" ? QStringLiteral("NULL") : f[4];
            // The mark goes into the SQL text as a literal, 0, 1, 2 or NULL, and the other values
            // are bound. That is why six columns have only ?1 to ?5, with the description, field
            // f[5], as ?5.
            Statement insert = files.database().prepare(
                ("INSERT INTO files.FILES VALUES (?1, ?2, ?3, ?4, " + seen + ", ?5)").toUtf8().constData());
            insert.bind(1, f[0]).bind(2, f[1]).bind(3, f[2]).bind(4, f[3]).bind(5, f[5]);
            QVERIFY(insert.run());
            // The same row for the server, committed through admin_ before the import's
            // transaction begins. A date column takes no empty text, so a blank date goes in as
            // -infinity.
            QVERIFY2(admin_.run("INSERT INTO \"FILES\" VALUES ($1, $2, $3, $4, $5, $6)",
                                {f[0], f[1], f[2].isEmpty() ? QStringLiteral("-infinity") : f[2], f[3],
                                 f[4] == u"NULL" ? pg::Param() : pg::Param(f[4]), f[5]}),
                     qPrintable(admin_.lastError()));
        }

        FileTable fileTable(files);
        CategoryTable categoryTable(files);
        PgFileTable pgFiles(server);
        PgCategoryTable pgCategories(server);
        Transaction transaction(files);
        QVERIFY(transaction);
        Transaction serverTransaction(server);
        QVERIFY2(serverTransaction, qPrintable(server.lastError()));
        for (const QString &line : lines) {
            // A step ends on the server side alone; the table files have dealt with each line as
            // it came.
            if (line == u"--") {
                QVERIFY2(pgFiles.flush(), qPrintable(server.lastError()));
                continue;
            }
            if (line.startsWith(u"category:")) {
                const QStringList f = line.mid(9).split(QLatin1Char('|'));
                // Headings belong to source S in every script. The path is worked into the
                // modified text, so that dateTimeModified also tells which heading of a repeated
                // name was kept: A|/a3 gives "modified /a3".
                const CategoryRecord c{QStringLiteral("S"), f[0], f[1], QStringLiteral("modified ") + f[1]};
                QVERIFY(categoryTable.put(c));
                QVERIFY2(pgCategories.put(c), qPrintable(server.lastError()));
                continue;
            }
            const FileRecord r = fileOf(line);
            categories.insert({r.sourceName, r.pathName});
            // The two answers are not compared. markOrAdd can tell at once whether it added or
            // marked the row, while a queued line is settled by a later flush or by the commit, so
            // a true from queue() does not yet mean that the row was written.
            QVERIFY(fileTable.markOrAdd(r) != FileTable::Mark::Failed);
            QVERIFY2(pgFiles.queue(r), qPrintable(server.lastError()));
        }
        QVERIFY(transaction.commit());
        // Lines after the last "--" have had no flush of their own, and several scripts have no
        // "--" at all. The commit has to write what is still queued.
        QVERIFY2(serverTransaction.commit(), qPrintable(server.lastError()));

        for (const auto &[source, path] : categories) {
            const auto expected = fileTable.ofCategory(source, path);
            const auto actual = pgFiles.ofCategory(source, path);
            QVERIFY(expected);
            QVERIFY2(actual, qPrintable(server.lastError()));
            QStringList want, have;
            for (const FileRecord &r : *expected)
                want << rowText(r);
            for (const FileRecord &r : *actual)
                have << rowText(r);
            // The lists are compared in the order that ofCategory returns them, so the server's
            // sorting must agree with that of the table files too, for instance on ABC.ZIP,
            // Abc.zip and abc.zip.
            QCOMPARE(have, want);
        }
        const auto wantCategories = categoryTable.ofSource(QStringLiteral("S"));
        const auto haveCategories = pgCategories.ofSource(QStringLiteral("S"));
        QVERIFY2(haveCategories, qPrintable(server.lastError()));
        // A failed QCOMPARE leaves the test, so the loop below never indexes past the end of the
        // server's list.
        QCOMPARE(haveCategories->size(), wantCategories->size());
        for (std::size_t i = 0; i < wantCategories->size(); ++i) {
            QCOMPARE((*haveCategories)[i].categoryName, (*wantCategories)[i].categoryName);
            QCOMPARE((*haveCategories)[i].pathName, (*wantCategories)[i].pathName);
            QCOMPARE((*haveCategories)[i].dateTimeModified, (*wantCategories)[i].dateTimeModified);
        }
    }

    // An import looks FILES over when it added many rows and at least
    // doubled the table, or when the table was never looked over.
    void analyzeDue_data()
    {
        QTest::addColumn<qint64>("added");
        QTest::addColumn<double>("rowsAtLastLook");
        QTest::addColumn<bool>("due");
        // A count of -1 marks a table that was never looked over, and it makes the look due
        // whatever was added.
        QTest::newRow("never looked over, nothing added") << qint64(0) << -1.0 << true;
        // On an empty table any number of rows would count as doubling, so this pair pins the
        // least number by itself: 9999 is too few and 10000 is enough.
        QTest::newRow("empty table, few rows") << qint64(9999) << 0.0 << false;
        QTest::newRow("empty table, enough rows") << qint64(10000) << 0.0 << true;
        QTest::newRow("the table doubled") << qint64(1000000) << 1000000.0 << true;
        QTest::newRow("just under double") << qint64(999999) << 1000000.0 << false;
        // With 500000 rows to a source, the second source brings as many rows as the table held
        // and is due. The third brings 500000 to 1000000, only half as many, and is not.
        QTest::newRow("the second of twenty sources") << qint64(500000) << 500000.0 << true;
        QTest::newRow("the third of twenty sources") << qint64(500000) << 1000000.0 << false;
        // 5000 rows more than double 2000 but stay below the 10000 needed, so both conditions have
        // to hold.
        QTest::newRow("a small table, few rows") << qint64(5000) << 2000.0 << false;
    }

    void analyzeDue()
    {
        QFETCH(qint64, added);
        QFETCH(double, rowsAtLastLook);
        QFETCH(bool, due);
        QCOMPARE(pg::analyzeDue(added, rowsAtLastLook), due);
    }

    // A first import's rows go down one COPY over the steps; a rollback
    // amid it keeps nothing, and the next transaction starts afresh.
    void rollbackAmidAFirstImport()
    {
        QTemporaryDir dir;
        PgCatalogue server(Aliases(dir.path(), dir.path()), server_->connectionString());
        QVERIFY2(server.open(Table::Files) && server.open(Table::Category), qPrintable(server.lastError()));
        PgFileTable files(server);
        PgCategoryTable categories(server);
        {
            Transaction lost(server);
            QVERIFY(lost);
            QVERIFY(categories.put({QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("/p"), QString()}));
            for (int i = 0; i < 3000; ++i) {
                QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|f%1.zip|").arg(i))));
                // True at i = 999, 1999 and 2999, so three flushes have taken all 3000 rows and
                // none is left waiting when the rollback comes.
                if (i % 1000 == 999)
                    QVERIFY2(files.flush(), qPrintable(server.lastError()));
            }
            lost.rollback();
        }
        QCOMPARE(admin_.exec("SELECT count(*) FROM \"FILES\"").text(0, 0), QStringLiteral("0"));
        QCOMPARE(admin_.exec("SELECT count(*) FROM \"CTGRY\"").text(0, 0), QStringLiteral("0"));
        // The same server and files objects go on. f1.zip was among the rows lost, so if files
        // still believed it to be there, the row would be marked and not added, and the count
        // below would be 0.
        Transaction kept(server);
        QVERIFY(kept);
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|f1.zip|"))));
        QVERIFY(files.flush());
        // Met again after its flush, the row goes from added to marked. One row with mark 1 shows
        // that it was neither doubled nor left unmarked.
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|f1.zip|"))));
        QVERIFY2(kept.commit(), qPrintable(server.lastError()));
        QCOMPARE(admin_.exec("SELECT count(*) FROM \"FILES\" WHERE \"Seen In Last Upload\" = 1").text(0, 0),
                 QStringLiteral("1"));
    }

    void markOrAddSaysWhatItDid()
    {
        QTemporaryDir dir;
        PgCatalogue server(Aliases(dir.path(), dir.path()), server_->connectionString());
        QVERIFY2(server.open(Table::Files), qPrintable(server.lastError()));
        PgFileTable files(server);
        const FileRecord a = fileOf(QStringLiteral("S|/p|1995-12-18|a.zip|A tool"));
        // A new row gets the mark 0, so the second call still has something to change and sets it
        // to 1. The third finds the 1 and reports no change.
        QCOMPARE(files.markOrAdd(a), FileTable::Mark::Added);
        QCOMPARE(files.markOrAdd(a), FileTable::Mark::Marked);
        QCOMPARE(files.markOrAdd(a), FileTable::Mark::Unchanged);
        // The same name with a blank date is another key, hence Added here and a count of 2 at the
        // end.
        QCOMPARE(files.markOrAdd(fileOf(QStringLiteral("S|/p||a.zip|"))), FileTable::Mark::Added);
        const auto found = files.find(QStringLiteral("S"), QStringLiteral("/p"), QDate(1995, 12, 18), QStringLiteral("a.zip"));
        QVERIFY(found);
        QCOMPARE(found->seenInLastUpload, std::optional<int>(1));
        QCOMPARE(found->description, QStringLiteral("A tool"));
        QCOMPARE(files.count(), std::optional<qint64>(2));
    }

    // Rows read before a VACUUM FULL have moved when the next step marks
    // them: they are found by their key, and no other row changes.
    void rowsMovedSinceTheyWereRead()
    {
        QTemporaryDir dir;
        PgCatalogue server(Aliases(dir.path(), dir.path()), server_->connectionString());
        QVERIFY2(server.open(Table::Files), qPrintable(server.lastError()));
        for (int i = 0; i < 20; ++i)
            QVERIFY(admin_.run("INSERT INTO \"FILES\" VALUES ('S', '/p', '1995-12-18', $1, 0, '')",
                               {QStringLiteral("f%1.zip").arg(i, 2, 10, QLatin1Char('0'))}));
        // Takes away f00.zip to f09.zip, the first ten rows written. Without the gap they leave,
        // VACUUM FULL might put the remaining rows back in the places they had, and the test would
        // show nothing.
        QVERIFY(admin_.run("DELETE FROM \"FILES\" WHERE \"File Name\" < 'f10'"));

        PgFileTable files(server);
        {
            // This transaction makes files read the category. It must be over before the VACUUM
            // FULL, which needs the table to itself and would wait for a transaction that still
            // holds a lock on it.
            Transaction transaction(server);
            QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|f10.zip|"))));
            QVERIFY2(files.flush(), qPrintable(server.lastError()));
            QVERIFY2(transaction.commit(), qPrintable(server.lastError()));
        }
        QVERIFY2(admin_.run("VACUUM FULL \"FILES\""), qPrintable(admin_.lastError()));
        Transaction transaction(server);
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|f15.zip|"))));
        QVERIFY2(transaction.commit(), qPrintable(server.lastError()));

        // Asks for every marked row, not just for the two expected. A mark set by a row's old
        // place would turn up here under another name, or f15.zip would be missing.
        const pg::Result seen = admin_.exec("SELECT \"File Name\" FROM \"FILES\" WHERE \"Seen In Last Upload\" = 1"
                                            " ORDER BY \"File Name\"");
        QCOMPARE(seen.rows(), 2);
        QCOMPARE(seen.text(0, 0), QStringLiteral("f10.zip"));
        QCOMPARE(seen.text(1, 0), QStringLiteral("f15.zip"));
    }

    // A category far larger than a step: read once, its rows marked step by
    // step, a new one added in the middle, while a big answer and the steps'
    // statements cross on the connection.
    void categoryOverManySteps()
    {
        QTemporaryDir dir;
        PgCatalogue server(Aliases(dir.path(), dir.path()), server_->connectionString());
        QVERIFY2(server.open(Table::Files), qPrintable(server.lastError()));
        // 30000 descriptions of 200 characters make an answer of some six million characters, too
        // much to arrive in one piece before the next statements go out.
        QVERIFY(admin_.run("INSERT INTO \"FILES\" SELECT 'S', '/big', '1995-01-01', 'f' || g, 0, repeat('d', 200)"
                           " FROM generate_series(1, 30000) AS g"));
        PgFileTable files(server);
        Transaction transaction(server);
        for (int i = 1; i <= 30000; ++i) {
            QVERIFY(files.queue(fileOf(QStringLiteral("S|/big|1995-01-01|f%1|").arg(i))));
            // Queued before the flush of the same round, so the fifteenth step holds 1001 lines:
            // f14001 to f15000 and the new one.
            if (i == 15000)
                QVERIFY(files.queue(fileOf(QStringLiteral("S|/big|1995-01-01|new|x"))));
            if (i % 1000 == 0)
                QVERIFY2(files.flush(), qPrintable(server.lastError()));
        }
        QVERIFY2(transaction.commit(), qPrintable(server.lastError()));
        const pg::Result seen = admin_.exec("SELECT \"Seen In Last Upload\", count(*) FROM \"FILES\""
                                            " GROUP BY 1 ORDER BY 1");
        QCOMPARE(seen.rows(), 2);
        // The one row with mark 0 is "new", which was added and not met again. The 30000 seeded
        // rows have all gone from 0 to 1.
        QCOMPARE(seen.text(0, 0) + QLatin1Char('=') + seen.text(0, 1), QStringLiteral("0=1"));
        QCOMPARE(seen.text(1, 0) + QLatin1Char('=') + seen.text(1, 1), QStringLiteral("1=30000"));
    }

    // A key taken behind the import's back fails the step; the server keeps
    // nothing of the transaction, and says so at the commit.
    void keyTakenMeanwhile()
    {
        QTemporaryDir dir;
        PgCatalogue server(Aliases(dir.path(), dir.path()), server_->connectionString());
        QVERIFY2(server.open(Table::Files), qPrintable(server.lastError()));
        PgFileTable files(server);
        Transaction first(server);
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|a.zip|"))));
        QVERIFY(files.flush());
        // A line whose category's rows had not come waits for the next
        // flush, which waits for them: after it the category was read.
        QVERIFY(files.flush());
        // The category was read while it had no b.zip, so the import takes this line for a new
        // row. admin_ takes the key only after that, which makes the two collide when the commit
        // sends the line.
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|b.zip|"))));
        QVERIFY(admin_.run("INSERT INTO \"FILES\" VALUES ('S', '/p', '1995-12-18', 'b.zip', 0, 'theirs')"));
        QVERIFY(!first.commit());
        QVERIFY2(server.lastError().contains(QStringLiteral("duplicate key")), qPrintable(server.lastError()));
        QVERIFY(!server.inTransaction());
        const pg::Result rows = admin_.exec("SELECT \"File Name\", \"Description\" FROM \"FILES\"");
        // a.zip had been flushed without an error, but in the same transaction, so it is gone as
        // well and only the other party's row stays.
        QCOMPARE(rows.rows(), 1);
        QCOMPARE(rows.text(0, 1), QStringLiteral("theirs"));
        first.rollback();
        // The next transaction starts afresh.
        Transaction second(server);
        QVERIFY(second);
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|a.zip|"))));
        // b.zip is now found in the table and marked where it stands, while a.zip is added again,
        // which makes two rows.
        QVERIFY(files.queue(fileOf(QStringLiteral("S|/p|1995-12-18|b.zip|"))));
        QVERIFY2(second.commit(), qPrintable(server.lastError()));
        QCOMPARE(files.count(), std::optional<qint64>(2));
    }

    // The import's writer over such a step, in steps that run while the
    // next is read: the failure is told once, by a later step's end or the
    // finish, and the lost transaction is let go, so that the next import
    // through the same writer starts afresh.
    void writerLetsALostTransactionGo()
    {
        QTemporaryDir dir;
        PgCatalogue server(Aliases(dir.path(), dir.path()), server_->connectionString());
        QVERIFY2(server.open(Table::Files), qPrintable(server.lastError()));
        PgWriter pgWriter(server);
        CatalogueWriter &writer = pgWriter; // as the import sees it
        QVERIFY(writer.begin());
        QVERIFY(writer.addFile(fileOf(QStringLiteral("S|/p|1995-12-18|a.zip|"))));
        QVERIFY(writer.endStep());
        QVERIFY(writer.endStep()); // the category was read, as in keyTakenMeanwhile
        QVERIFY(admin_.run("INSERT INTO \"FILES\" VALUES ('S', '/p', '1995-12-18', 'b.zip', 0, 'theirs')"));
        QStringList told;
        // The results of begin() and addFile() are left unchecked on purpose: the server's answer
        // may come in during any of these calls. What is counted is how often endStep() and
        // finish() report a failure.
        for (const char *name : {"b.zip", "c.zip", "d.zip"}) {
            writer.begin();
            writer.addFile(fileOf(QStringLiteral("S|/p|1995-12-18|%1|").arg(QLatin1String(name))));
            if (!writer.endStep(CatalogueWriter::Boundary::Step, std::chrono::milliseconds(25)))
                told << writer.lastError();
        }
        if (!writer.finish(std::chrono::milliseconds(500)))
            told << writer.lastError();
        // Whether the end of the step of b.zip, c.zip or d.zip tells it, or the finish, depends on
        // when the answer arrives. The test asks only for one report in all, so it does not hang
        // on timing.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().contains(QStringLiteral("duplicate key")), qPrintable(told.front()));
        QVERIFY(!writer.inTransaction());
        QCOMPARE(writer.commits(), 0);

        QVERIFY2(writer.begin(), qPrintable(writer.lastError()));
        QVERIFY(writer.addFile(fileOf(QStringLiteral("S|/p|1995-12-18|a.zip|"))));
        QVERIFY(writer.addFile(fileOf(QStringLiteral("S|/p|1995-12-18|c.zip|"))));
        QVERIFY2(writer.finish(std::chrono::milliseconds(500)), qPrintable(writer.lastError()));
        QCOMPARE(writer.commits(), 1);
        const pg::Result rows = admin_.exec("SELECT \"File Name\" FROM \"FILES\" ORDER BY 1");
        // a.zip and c.zip come from the second import and b.zip from admin_. d.zip was sent only
        // during the lost one, so a fourth row would mean that part of it had been kept.
        QCOMPARE(rows.rows(), 3);
        QCOMPARE(rows.text(0, 0) + rows.text(1, 0) + rows.text(2, 0), QStringLiteral("a.zipb.zipc.zip"));
        QCOMPARE(admin_.exec("SELECT \"Description\" FROM \"FILES\" WHERE \"File Name\" = 'b.zip'").text(0, 0),
                 QStringLiteral("theirs"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below belongs to it, since
// a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(PgImportBatchTest)
#include "tst_pgimportbatch.moc"
