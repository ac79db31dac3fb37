// The server's kept counts of each category's files stay those of FILES
// through imports, Clean and any other statement, and the file list's
// answers built on them (count, previous new file, pages far from a known
// row) are those a walk over the rows gives.
#include "catalogue/CatalogueWriter.h"
#include "catalogue/DateKey.h"
#include "catalogue/FileList.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgFileCounts.h"
#include "catalogue/server/PgSchema.h"
#include "catalogue/server/PgRowSampler.h"
#include "tests/support/Records.h"
#include "tests/support/pg/PgTestServer.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using tarnwick::pg::testing::PgTestServer;
using tarnwick::testing::fileOf;

// Each test opens a catalogue on an empty schema, changes FILES through it or behind its back, and
// compares the quick answers with a plain walk over the rows. That walk is the measure for
// everything else, so it always starts at the first row with nothing skipped.
class PgFileCountsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestServer> server_;
    // A connection of the test's own, beside the one the catalogue is given. Statements sent here
    // change FILES without the catalogue's code taking part, so the server alone has to keep the
    // counts right.
    pg::Connection admin_;
    QTemporaryDir dir_;

    // Makes a new catalogue on each call, or gives null when a table can't be opened. After init
    // the schema is empty, and opening is what creates the tables, so a test must call this before
    // it sends SQL about FILES.
    std::unique_ptr<PgCatalogue> open()
    {
        Aliases aliases(dir_.path(), dir_.path());
        auto cat = std::make_unique<PgCatalogue>(aliases, server_->connectionString());
        for (Table t : {Table::Source, Table::Category, Table::Files})
            if (!cat->open(t))
                return nullptr;
        return cat;
    }

    // One import of the files named, each step a commit.
    static bool import(PgCatalogue &cat, const QStringList &lines)
    {
        const std::unique_ptr<CatalogueWriter> writer = cat.newWriter();
        if (!writer->begin())
            return false;
        for (const QString &line : lines) {
            const FileRecord r = fileOf(line);
            // The category is put before its file, for every line, even when an earlier line named
            // the same one.
            if (!writer->putCategory({r.sourceName, r.pathName, r.pathName, {}}) || !writer->addFile(r))
                return false;
        }
        return writer->endStep() && writer->finish(std::chrono::milliseconds(0));
    }

    // Does what a step says: "import:" lines joined by ';', "clean:" a
    // source ("*" for all), or "sql:" a statement.
    bool perform(PgCatalogue &cat, const QString &step)
    {
        // Only the first colon splits the step, so the rest may hold colons itself. "clean:S"
        // gives "clean" and "S", and "reopen:" leaves the rest empty.
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        const QString rest = step.section(QLatin1Char(':'), 1);
        if (what == u"import")
            return import(cat, rest.split(QLatin1Char(';')));
        if (what == u"clean")
            return rest == u"*" ? cat.deleteAll(Table::Files) : cat.deleteSource(Table::Files, rest);
        // CASCADE also removes the triggers that call these functions. The catalogue made by
        // open() is thrown away at once; it is wanted for what opening does, which is to set up
        // the counts again, including those for the files already in the table. The steps that
        // follow go on with the older catalogue.
        if (what == u"reopen") {
            // A catalogue made before the counts were kept.
            return admin_.run("DROP TABLE tarnwick_file_counts") && admin_.run("DROP SEQUENCE tarnwick_file_changes")
                && admin_.run("DROP FUNCTION tarnwick_file_counts_added, tarnwick_file_counts_changed,"
                              " tarnwick_file_counts_removed, tarnwick_file_counts_emptied CASCADE")
                && open() != nullptr;
        }
        // Any other word before the colon ends up here too, and its rest is run as SQL.
        return admin_.run(rest.toUtf8().constData());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        TARNWICK_START_PG_TEST_SERVER(server_, admin_);
    }

    // Leaves a schema without tables, so neither files nor counts pass from one data row to the
    // next.
    void init()
    {
        QVERIFY(admin_.run("DROP SCHEMA public CASCADE"));
        QVERIFY(admin_.run("CREATE SCHEMA public"));
    }

    void countsFollowEveryChange_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("kept"); // whether the counts are still used at the end

        // Each prefix ends with the separator, and a date and a name complete the line, as in
        // "S|/a|1990-01-01|one".
        const QString a = QStringLiteral("S|/a|");
        const QString b = QStringLiteral("S|/b|");
        const QString t = QStringLiteral("T|/a|");
        // Three files in S /a, one in S /b and one in T /a, whose date is blank. The path /a
        // occurs under two sources, so counts kept by path alone would mix them up.
        const QString first = "import:" + a + "1990-01-01|one;" + a + "1995-06-01|two;" + a + "1999-12-31|three;" + b
            + "1995-01-01|four;" + t + "|blank";
        QTest::newRow("first import") << QStringList{first} << true;
        QTest::newRow("second import finds them again") << QStringList{first, first} << true;
        QTest::newRow("one listed again, one new among old ones")
            << QStringList{first, first, "import:" + a + "1995-06-01|two;" + a + "1992-03-03|five"} << true;
        // Only the first and last dates of S /a are imported again. 1995-06-01 stays new between
        // them, and the kept range must still hold it.
        QTest::newRow("the middle one left new, the ends seen")
            << QStringList{first, "import:" + a + "1990-01-01|one;" + a + "1999-12-31|three"} << true;
        // The row made by hand has NULL as its mark, which is neither new nor a number, and the
        // import then meets the same file.
        QTest::newRow("seen again from blank")
            << QStringList{"sql:INSERT INTO \"FILES\" VALUES ('S', '/a', '1996-01-01', 'x', NULL, '')",
                           "import:" + a + "1996-01-01|x;" + a + "1997-01-01|y"}
            << true;
        QTest::newRow("Clean of one source") << QStringList{first, "clean:S"} << true;
        QTest::newRow("Clean of all") << QStringList{first, "clean:*", "import:" + b + "1991-01-01|again"} << true;
        // TRUNCATE does not fire row or DELETE triggers, so counts that watched only those would
        // keep the old numbers.
        QTest::newRow("emptied at once")
            << QStringList{first, "sql:TRUNCATE \"FILES\"", "import:" + b + "1991-01-01|again"} << true;
        // In S /a the files one and two move and three, of 1999-12-31, stays. A single statement
        // thus takes rows from one category and adds them to another.
        QTest::newRow("rows moved to another category")
            << QStringList{first, "sql:UPDATE \"FILES\" SET \"Path Name\" = '/b' WHERE \"Path Name\" = '/a'"
                                  " AND \"Date\" < '1999-01-01'"}
            << true;
        QTest::newRow("marks changed by hand")
            << QStringList{first, first, "sql:UPDATE \"FILES\" SET \"Seen In Last Upload\" = 0 WHERE \"File Name\" = 'two'"}
            << true;
        // The rows spread over /c0 to /c6, with marks 0, 1 and 2 in turn. /c3 gets g = 3, 10 and
        // so on up to 500, 72 rows in all. 1990-06-01 is g = 151, so the DELETE leaves those up to
        // g = 150, which are 22, and a range of new dates that may have to shrink.
        QTest::newRow("one statement over many categories")
            << QStringList{"sql:INSERT INTO \"FILES\" SELECT 'S', '/c' || (g % 7), date '1990-01-01' + g, 'f' || g,"
                           " (g % 3)::int2, '' FROM generate_series(1, 500) AS g",
                           "sql:DELETE FROM \"FILES\" WHERE \"Path Name\" = '/c3' AND \"Date\" > '1990-06-01'"}
            << true;
        QTest::newRow("a catalogue made before the counts")
            << QStringList{first, "reopen:", "import:" + a + "1993-01-01|later"} << true;
        // The imported file goes uncounted, so the kept numbers no longer match FILES. They must
        // then not be used at all, while the list still has to answer correctly by walking the
        // rows.
        QTest::newRow("a trigger turned off")
            << QStringList{first, "sql:ALTER TABLE \"FILES\" DISABLE TRIGGER tarnwick_file_counts_added",
                           "import:" + a + "1993-01-01|unseen"}
            << false;
    }

    void countsFollowEveryChange()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, kept);
        std::unique_ptr<PgCatalogue> cat = open();
        QVERIFY(cat);
        for (const QString &step : steps)
            QVERIFY2(perform(*cat, step), qPrintable(step + ": " + cat->lastError() + admin_.lastError()));
        // A new catalogue, so the answers can't come from anything the first one remembers. With
        // the trigger turned off, opening again must not bring the counts back into use.
        cat = open();
        QVERIFY(cat);

        // Every category FILES has, and every one the counts name.
        const pg::Result categories = admin_.exec(
            "SELECT \"Source Name\", \"Path Name\" FROM \"FILES\" UNION"
            " SELECT \"Source Name\", \"Path Name\" FROM tarnwick_file_counts ORDER BY 1, 2");
        QVERIFY2(categories.ok(), qPrintable(admin_.lastError()));
        // Without a category the loop below would check nothing and the test would pass. Only
        // steps with a Clean may leave none.
        QVERIFY(categories.rows() > 0 || steps.join(QString()).contains(QStringLiteral("clean")));
        // A category may be named by the counts alone, when its files are gone. It then has no
        // rows to walk, and its kept numbers must be 0.
        for (int c = 0; c < categories.rows(); ++c) {
            const QString source = categories.text(c, 0);
            const QString path = categories.text(c, 1);
            const QString where = source + path;
            bool failed = false;
            // Two different outcomes: failed means the query went wrong, while an empty result
            // without failed means there are no counts to rely on. The second is right for the row
            // with the trigger turned off.
            const std::optional<pg::CategoryCounts> counts = pg::keptCounts(admin_, source, path, &failed);
            QVERIFY2(!failed, qPrintable(admin_.lastError()));
            QCOMPARE(counts.has_value(), kept);

            // The rows themselves, walked in key order.
            const std::unique_ptr<FileList> list = cat->newFileList();
            list->setCategory(source, path);
            // The limit lies far above the few hundred rows made here, so this reads the whole
            // category.
            const std::optional<std::vector<FileListRow>> rows = list->rowsAfter(std::nullopt, 0, 100000);
            QVERIFY2(rows, qPrintable(list->lastError()));
            // Must hold with and without kept counts.
            QCOMPARE(list->count(), std::optional<qint64>(qint64(rows->size())));
            qint64 fresh = 0;
            for (const FileListRow &r : *rows) {
                // A mark of 0 means new; the others are passed over.
                if (r.seenInLastUpload != 0)
                    continue;
                ++fresh;
                if (counts) {
                    QVERIFY2(!counts->firstNew.isEmpty() && !counts->lastNew.isEmpty(), qPrintable(where));
                    const QByteArray date = pg::serverDate(r.key.date.toLatin1());
                    // The server compares the values as dates, both ends included. The range may
                    // be wider than the new files, as the test asks only that no new file lies
                    // outside it.
                    const pg::Result within = admin_.exec("SELECT $1::date BETWEEN $2::date AND $3::date",
                                                          {date, counts->firstNew, counts->lastNew});
                    QVERIFY2(within.ok() && within.bytes(0, 0) == "t", qPrintable(where + " " + r.key.fileName));
                }
            }
            if (counts) {
                QCOMPARE(counts->rows, qint64(rows->size()));
                QCOMPARE(counts->newRows, fresh);
                // The first date is empty exactly when the category has no new file, so an empty
                // one can be read as "none".
                QCOMPARE(counts->firstNew.isEmpty(), fresh == 0);
            }

            // The previous new file from every row, as the walk finds it.
            std::optional<qint64> lastNew;
            // lastNew trails the loop and holds the nearest new row before i. With marks 0, 1, 0
            // the answers are none for row 0, row 0 for row 1, and row 0 again for row 2.
            for (qint64 i = 0; i < qint64(rows->size()); ++i) {
                const Lookup<FileLocation> found = list->previousNew((*rows)[size_t(i)].key, i);
                QVERIFY2(!found.isFailed(), qPrintable(list->lastError()));
                QCOMPARE(found.isFound(), lastNew.has_value());
                if (lastNew) {
                    QCOMPARE(found->row, *lastNew);
                    QCOMPARE(found->key, (*rows)[size_t(*lastNew)].key);
                }
                // Has to come after the checks. Done before them, a new file would be expected as
                // its own predecessor.
                if ((*rows)[size_t(i)].seenInLastUpload == 0)
                    lastNew = i;
            }
        }
    }

    // The category has 2500 rows, numbered 0 to 2499, and the skip is counted from the row next to
    // "from".
    void pagesFarFromAKnownRow_data()
    {
        QTest::addColumn<int>("from"); // the row read after or before; -1 for an end
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("limit");

        QTest::newRow("from the start") << -1 << true << 1500 << 10;
        QTest::newRow("from the end") << -1 << false << 1200 << 10;
        QTest::newRow("after a row") << 100 << true << 1800 << 128;
        // Starts at 2399 - 1300 = 1099 and runs down to 972.
        QTest::newRow("before a row") << 2400 << false << 1300 << 128;
        // Starts at 201 + 2250 = 2451, so only 49 of the 128 rows asked for are left.
        QTest::newRow("running past the end") << 200 << true << 2250 << 128;
        QTest::newRow("skipping past the end") << -1 << true << 2600 << 10;
        // Row 1099 less 1100 is -1, one place before the first row, so the page is empty.
        QTest::newRow("skipping past the start") << 1100 << false << 1100 << 10;
        QTest::newRow("just short of it") << -1 << true << 999 << 3;
    }

    // Reads one page by key and skip, and compares it with the same stretch cut out of the full
    // list. Seven rows share each date, and g * 37 % 2500 gives every row a different name out of
    // step with g, so the order within a date depends on the names and not on the order of
    // insertion.
    void pagesFarFromAKnownRow()
    {
        QFETCH(int, from);
        QFETCH(bool, forward);
        QFETCH(int, skip);
        QFETCH(int, limit);
        std::unique_ptr<PgCatalogue> cat = open();
        QVERIFY(cat);
        // Dates that repeat, so rows of one date run across the places read.
        QVERIFY(admin_.run("INSERT INTO \"FILES\" SELECT 'S', '/p', date '1990-01-01' + g / 7, 'f' || (g * 37 % 2500),"
                           " 1, 'd' || g FROM generate_series(0, 2499) AS g"));
        const std::unique_ptr<FileList> list = cat->newFileList();
        list->setCategory(QStringLiteral("S"), QStringLiteral("/p"));
        const std::optional<std::vector<FileListRow>> all = list->rowsAfter(std::nullopt, 0, 5000);
        QVERIFY(all);
        QCOMPARE(all->size(), size_t(2500));

        std::optional<FileKey> key;
        if (from >= 0)
            key = (*all)[size_t(from)].key;
        const auto got = forward ? list->rowsAfter(key, skip, limit) : list->rowsBefore(key, skip, limit);
        QVERIFY2(got, qPrintable(list->lastError()));
        std::vector<FileKey> expected;
        const qint64 n = qint64(all->size());
        // Without a key, forward starts at row 0 and backward at the last row. With one, the key's
        // own row is left out: after row 100 with a skip of 1800 gives 101 + 1800 = 1901.
        const qint64 start = forward ? (from >= 0 ? from + 1 : 0) + skip : (from >= 0 ? from - 1 : n - 1) - skip;
        // Goes downwards for a backward page, so rowsBefore is expected to give the row nearest
        // the key first. A start outside the list gives an empty page.
        for (qint64 i = start; expected.size() < size_t(limit) && i >= 0 && i < n; i += forward ? 1 : -1)
            expected.push_back((*all)[size_t(i)].key);
        std::vector<FileKey> keys;
        for (const FileListRow &r : *got)
            keys.push_back(r.key);
        QCOMPARE(keys, expected);
        // An empty page may have a start of -1 or past the end, which must not be used as an
        // index. The description is not part of the key, so this shows that the rest of the row
        // belongs to it.
        if (!got->empty())
            QCOMPARE(got->front().description, (*all)[size_t(start)].description);
    }

    void samplesOfOneState_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("changedSince"); // a file added after the change number was read

        QTest::newRow("three samples") << 13000 << false;
        QTest::newRow("fewer files than the spacing") << 4000 << false;
        // The last sample falls on the very last row, so a limit that is off by one loses it or
        // adds another.
        QTest::newRow("exactly two spacings") << int(2 * PgRowSampler::spacing) << false;
        // The added file has the earliest date and moves every other file down by one. Samples
        // taken then would carry row numbers that are wrong for the state asked about.
        QTest::newRow("changed since") << 13000 << true;
    }

    void samplesOfOneState()
    {
        QFETCH(int, files);
        QFETCH(bool, changedSince);
        std::unique_ptr<PgCatalogue> cat = open();
        QVERIFY(cat);
        QVERIFY(admin_.run("INSERT INTO \"FILES\" SELECT 'S', '/p', date '1990-01-01' + g / 5, 'f' || (g * 7919 % $1),"
                           " 1, '' FROM generate_series(0, $1 - 1) AS g",
                           {files}));
        bool failed = false;
        // The change number is read before the extra file is added, so in that case the request
        // below names a state that has already passed.
        const std::optional<pg::CategoryCounts> counts =
            pg::keptCounts(admin_, QStringLiteral("S"), QStringLiteral("/p"), &failed);
        QVERIFY(counts);
        if (changedSince)
            QVERIFY(admin_.run("INSERT INTO \"FILES\" VALUES ('S', '/p', '1989-01-01', 'first', 0, '')"));
        PgRowSampler sampler(server_->connectionString());
        sampler.request(QStringLiteral("S"), QStringLiteral("/p"), counts->changes);
        std::vector<FileLocation> sample;
        // The sampler is asked again every 10 ms, up to 200 times, and the loop ends with the
        // first answer. Where no sample is expected it runs for the full two seconds, which gives
        // a wrong one time to appear.
        for (int wait = 0; wait < 200 && sample.empty(); ++wait) {
            QTest::qWait(10);
            sample = sampler.sample(QStringLiteral("S"), QStringLiteral("/p"), counts->changes);
        }
        const std::unique_ptr<FileList> list = cat->newFileList();
        list->setCategory(QStringLiteral("S"), QStringLiteral("/p"));
        const std::optional<std::vector<FileListRow>> all = list->rowsAfter(std::nullopt, 0, 100000);
        QVERIFY(all);
        std::vector<FileLocation> expected;
        // Rows count from 0, so each sample is the last row of a full spacing: spacing - 1, then 2
        // * spacing - 1. Files left over after the last full spacing give none, and after a change
        // nothing is expected.
        for (qint64 row = PgRowSampler::spacing - 1; row < qint64(all->size()) && !changedSince;
             row += PgRowSampler::spacing)
            expected.push_back({(*all)[size_t(row)].key, row});
        // The sizes must match before the loop, which uses one index for both lists.
        QCOMPARE(sample.size(), expected.size());
        for (size_t i = 0; i < sample.size(); ++i) {
            QCOMPARE(sample[i].row, expected[i].row);
            QCOMPARE(sample[i].key, expected[i].key);
        }
        // Asked for another state, it has none.
        QVERIFY(sampler.sample(QStringLiteral("S"), QStringLiteral("/p"), counts->changes + 1).empty());
    }
};

// Makes a QCoreApplication without a GUI; its event loop is what runs during the waits in
// samplesOfOneState.
QTEST_GUILESS_MAIN(PgFileCountsTest)
#include "tst_pgfilecounts.moc"
