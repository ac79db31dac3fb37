/*
 * Checks that FindIndexSync brings the index in step with the tables and that searches stay
 * correct at each stage. Each test starts from the standard rows, already indexed, changes the
 * tables or the index file, and looks at searches and at the Stats of the next catch-up. New rows
 * are added and changed marks rewritten in place; rows that are gone, or a day with too many
 * files, have the source's part rebuilt. A callback after each commit lets searches look in
 * halfway.
 */
#include "FindFixture.h"


#include <QFile>

using namespace tarnwick;
using namespace findtest;

namespace {
// The default filter, whose hits the tests expect newest first.
FindFilter newest()
{
    return {};
}
} // namespace

class FindSyncTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void catchUpFollowsImportsAndMarks();
    void onlyNewFollowsTheMarks_data();
    void onlyNewFollowsTheMarks();
    void oddDatesKeepTheirOrder();
    void rowsGoneFromTheTablesRebuildThePart();
    void manyFilesOfOneDayWidenTheIds();
    void missingOrDamagedIndexIsReported_data();
    void missingOrDamagedIndexIsReported();
    void searchBetweenCommitsSeesTheRowsWritten();
    void marksBetweenCommitsShowInOnlyNew();

private:
    std::unique_ptr<FindFixture> fx_;
};

// The index exists and is up to date when a test begins, so a test that wants it missing, damaged
// or built from nothing has to remove it first.
void FindSyncTest::init()
{
    fx_ = std::make_unique<FindFixture>();
    QVERIFY(fx_->add(standardRows));
    QVERIFY(fx_->catchUp());
}

void FindSyncTest::cleanup()
{
    fx_.reset();
}

void FindSyncTest::catchUpFollowsImportsAndMarks()
{
    FindFilter fresh;
    fresh.onlyNew = true;
    QCOMPARE(fx_->find("brun", fresh), QStringList{"vbrun300.zip"});
    // A later import: two files more, vbrun300.zip found again.
    QVERIFY(fx_->add({{cica, util, "1995-09-09", "toaster.zip", "Flying toasters screen saver", true},
                      {simtel, desktop, "1995-09-10", "runtime.txt", "About runtime files", false},
                      {cica, util, "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", false}}));
    // Behind the tables: the search answers on what was indexed.
    QCOMPARE(fx_->find("brun", fresh), QStringList{"vbrun300.zip"});
    // toaster.zip has the word too, but it is in the tables alone until the next pass.
    QCOMPARE(fx_->find("toasters"), QStringList{"screen.zip"});

    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    // Three rows were imported, but vbrun300.zip has the same source, path, date and name as
    // before, so it counts as a changed mark and not as an addition.
    QCOMPARE(stats.added, 2);
    QCOMPARE(stats.marksChanged, 1);
    QVERIFY(!stats.rebuilt);
    QCOMPARE(fx_->find("brun", fresh), QStringList{});
    QCOMPARE(fx_->find("toasters"), (QStringList{"toaster.zip", "screen.zip"}));
    QCOMPARE(fx_->find("runtime"), (QStringList{"runtime.txt", "vbrun300.zip", "vbrun100.zip"}));
    QCOMPARE(fx_->find("screen", fresh), (QStringList{"toaster.zip", "ssaver22.zip"}));

    // A file marked new again (by hand) gets its mark back.
    QVERIFY(fx_->exec("UPDATE files.FILES SET \"Seen In Last Upload\" = 0 WHERE \"File Name\" = 'chess.zip'"));
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.marksChanged, 1);
    QCOMPARE(fx_->find("chess", fresh), QStringList{"chess.zip"});

    QVERIFY(fx_->catchUp(&stats));
    // Neither count goes below zero, so a sum of 0 means that nothing was added and no mark
    // changed.
    QCOMPARE(stats.added + stats.marksChanged, 0);
}

void FindSyncTest::onlyNewFollowsTheMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    // After the marks changed: vbrun300.zip and ssaver22.zip found again,
    // screen.zip and vbrun100.zip new again, toaster.zip and saverkit.zip
    // added new.
    QTest::newRow("word") << "runtime" << "" << "" << "" << QStringList{"vbrun100.zip"};
    QTest::newRow("word in a name and a description")
        << "screen" << "" << "" << "" << QStringList{"toaster.zip", "screen.zip"};
    QTest::newRow("prefix") << "scr*" << "" << "" << "" << QStringList{"toaster.zip", "screen.zip"};
    QTest::newRow("phrase") << "\"screen saver\"" << "" << "" << "" << QStringList{"toaster.zip", "screen.zip"};
    QTest::newRow("part of a name") << "brun" << "" << "" << "" << QStringList{"vbrun100.zip"};
    // saverkit.zip has "saver" merely as part of its name, as its description is "Tools"; the
    // other two have it as a word. Being the newest, it must still come first, so both kinds of
    // match are merged by date. ssaver22.zip is missing because it was found again.
    QTest::newRow("word, or a newer name part")
        << "saver" << "" << "" << "" << QStringList{"saverkit.zip", "toaster.zip", "screen.zip"};
    QTest::newRow("one source") << "zip" << cica << "" << ""
                                << QStringList{"saverkit.zip", "toaster.zip", "screen.zip"};
    QTest::newRow("other source") << "zip" << simtel << "" << "" << QStringList{"vbrun100.zip"};
    QTest::newRow("date range") << "zip" << "" << "1992-01-01" << "1995-06-30"
                                << QStringList{"screen.zip", "vbrun100.zip"};
    // The same day at both ends: the range includes its limits.
    QTest::newRow("range of one day") << "screen" << "" << "1995-09-09" << "1995-09-09"
                                      << QStringList{"toaster.zip"};
    QTest::newRow("blank date") << "read" << "" << "" << "" << QStringList{"readme.txt"};
    // vbrun300.zip has the word, but it lost its mark in the import.
    QTest::newRow("no new file has it") << "visual" << "" << "" << "" << QStringList{};
}

void FindSyncTest::onlyNewFollowsTheMarks()
{
    QFETCH(QString, text);
    QFETCH(QString, source);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    QVERIFY(fx_->add({{cica, util, "1995-09-09", "toaster.zip", "Flying toasters screen saver", true},
                      {cica, util, "1995-10-10", "saverkit.zip", "Tools", true},
                      {cica, util, "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", false},
                      {simtel, desktop, "1995-08-01", "ssaver22.zip", "Screen savers collection", false}}));
    // 0 in this column makes a file new and 1 makes it seen. Changing it by hand alters the mark
    // without an import.
    QVERIFY(fx_->exec("UPDATE files.FILES SET \"Seen In Last Upload\" = 0"
                      " WHERE \"File Name\" IN ('screen.zip', 'vbrun100.zip')"));
    QVERIFY(fx_->catchUp());
    FindFilter filter;
    filter.onlyNew = true;
    filter.sourceName = source;
    filter.from = QDate::fromString(from, Qt::ISODate);
    filter.to = QDate::fromString(to, Qt::ISODate);
    // Newest first goes before best first, because the second round sorts the expected list and
    // loses its order. With best first the order depends on the ranking, so just the set of names
    // is compared.
    for (bool best : {false, true}) {
        filter.bestFirst = best;
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
        FindSearch &search = *searchMade;
        QVERIFY2(search.run(text, filter), qPrintable(search.lastError()));
        QStringList found = FindFixture::names(search);
        if (best)
            found.sort(), expected.sort();
        QCOMPARE(found, expected);
        // Counting and listing must agree on which files are new.
        QCOMPARE(search.count(), std::optional<qint64>(expected.size()));
    }
}

void FindSyncTest::oddDatesKeepTheirOrder()
{
    // Dates an import never writes, but FILES.DB can hold: they sort as
    // text among the others, and ids give them the day of the blank date.
    for (const char *date : {"0999-12-31", "unknown", "1995-02-30", "1995-1-1", "9999-12-31", "1000-01-01"})
        QVERIFY(fx_->exec(QStringLiteral("INSERT INTO files.FILES VALUES ('%1', '%2', '%3', 'odd%3.txt', 0, 'Odd date')")
                              .arg(cica, games, QString::fromLatin1(date))));
    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.added, 6);
    // The second pass has to recognise all six texts as they were stored; a date changed on its
    // way into the index would look like a new row here.
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(stats.added, 0);
    QVERIFY(!stats.rebuilt);

    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);

    FindSearch &search = *searchMade;
    QVERIFY(search.run("odd", newest()));
    const QStringList found = FindFixture::names(search);
    // Just these two have a day of their own. The other four share the day of the blank date, so
    // their place among each other is not checked.
    QCOMPARE(found.mid(0, 2), (QStringList{"odd9999-12-31.txt", "odd1000-01-01.txt"}));
    QCOMPARE(found.size(), 6);
    const auto hits = search.hits(0, 6);
    QVERIFY(hits);
    QStringList dates;
    for (const FindHit &hit : *hits)
        dates << search.row(hit)->date;
    QCOMPARE(dates.mid(0, 2), (QStringList{"9999-12-31", "1000-01-01"}));
    // Sorted as text, "1995-02-30" comes before "1995-1-1" because "0" is less than "1". The list
    // shows that each date comes back exactly as the table holds it.
    dates.sort();
    QCOMPARE(dates, (QStringList{"0999-12-31", "1000-01-01", "1995-02-30", "1995-1-1", "9999-12-31", "unknown"}));
}

void FindSyncTest::rowsGoneFromTheTablesRebuildThePart()
{
    // Deleted from the tables and not from the index, so the search below still hits a file whose
    // row is gone.
    QVERIFY(fx_->exec("DELETE FROM files.FILES WHERE \"File Name\" = 'screen.zip'"));
    // Until the pass: the window shows such a row as no longer in the tables.
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY(search.run("toasters", newest()));
    const auto hits = search.hits(0, 10);
    QVERIFY(hits && hits->size() == 1);
    QVERIFY(!search.row(hits->front())->inTables);

    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    // A missing row is not taken out singly: the whole part is built again from the tables.
    QVERIFY(stats.rebuilt);
    QCOMPARE(fx_->find("screen"), QStringList{"ssaver22.zip"});
    QCOMPARE(fx_->find("brun"), (QStringList{"vbrun300.zip", "vbrun100.zip"}));

    // With its last row gone a source should lose its part too, which is checked below.
    QVERIFY(fx_->exec(QStringLiteral("DELETE FROM files.FILES WHERE \"Source Name\" = '%1'").arg(simtel)));
    QVERIFY(fx_->catchUp(&stats));
    QCOMPARE(fx_->find("brun"), QStringList{"vbrun300.zip"});
    Database db;
    bool remade = false;
    FindIndexSync opened(db);
    QVERIFY2(opened.open(fx_->aliases, &remade), qPrintable(opened.lastError()));
    // Opening found the index in order and kept it, so the single part is the work of the pass and
    // not of a fresh start.
    QVERIFY(!remade);
    const auto parts = FindIndex::parts(db);
    QVERIFY(parts);
    QCOMPARE(int(parts->size()), 1);
    QCOMPARE(parts->front().sourceName, cica);
}

void FindSyncTest::manyFilesOfOneDayWidenTheIds()
{
    std::vector<Row> bulk;
    // Together with ssaver22.zip, of the same day, this makes 301 files. Eight bits give 256 ids a
    // day, so the part needs at least nine.
    for (int i = 0; i < 300; ++i)
        bulk.push_back({simtel, desktop, "1995-08-01", QStringLiteral("bulk%1.zip").arg(i, 3, 10, QLatin1Char('0')),
                        "Bulk upload", true});
    QVERIFY(fx_->add(bulk));
    FindIndexSync::Stats stats;
    QVERIFY(fx_->catchUp(&stats));
    QVERIFY(stats.rebuilt);
    // The 300 new files and the two SIMTEL rows that were indexed before: a rebuild counts every
    // row of the part as added.
    QCOMPARE(stats.added, 302);
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY(search.run("bulk", newest()));
    QCOMPARE(search.count(), std::optional<qint64>(300));
    QVERIFY(search.run("zip", newest()));
    const QStringList all = FindFixture::names(search);
    // The 300 bulk files and the six zips of the standard rows.
    QCOMPARE(all.size(), 306);
    // The day's files come before the older ones, after none newer.
    QCOMPARE(all.indexOf("chess.zip"), 301);

}

void FindSyncTest::missingOrDamagedIndexIsReported_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no index file at all
    QTest::addColumn<bool>("damaged");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a database") << QByteArray("This is not an index.\n").repeated(300) << true;
    // This text and "version 2" are not written to the file. They tell the test which database to
    // build; other content goes into the file as it stands.
    QTest::newRow("a foreign database") << QByteArray("SQLite format 3") << true;
    QTest::newRow("an index of the version before") << QByteArray("version 2") << true;
}

void FindSyncTest::missingOrDamagedIndexIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, damaged);
    QVERIFY(FindIndex::remove(fx_->indexFile()));
    if (content == "SQLite format 3") {
        Database foreign;
        QVERIFY(foreign.open(fx_->indexFile(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        // The table has the name of one of the index's own, so a look at table names alone would
        // take this file for an index.
        QVERIFY(foreign.exec("CREATE TABLE parts (x)"));
    } else if (content == "version 2") {
        // Its keys were a row a file: read as blocks they would lead nowhere.
        Database old;
        QVERIFY(old.open(fx_->indexFile(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(old.exec("PRAGMA application_id = 1414680134"));
        // With its own tables and a part in place, this file differs from a current index by its
        // version and the layout that goes with it.
        QVERIFY(old.exec("PRAGMA user_version = 2"));
        QVERIFY(old.exec("CREATE TABLE parts (id INTEGER PRIMARY KEY, source TEXT NOT NULL UNIQUE,"
                         " shift INTEGER NOT NULL)"));
        QVERIFY(old.exec("CREATE TABLE paths (id INTEGER PRIMARY KEY, part INTEGER NOT NULL,"
                         " path TEXT NOT NULL, UNIQUE (part, path))"));
        QVERIFY(old.exec("INSERT INTO parts VALUES (1, 'CICA/Windows', 4)"));
        QVERIFY(old.exec("CREATE TABLE d1 (id INTEGER PRIMARY KEY, path INTEGER NOT NULL, name TEXT NOT NULL,"
                         " new INTEGER NOT NULL, date TEXT)"));
    } else if (!content.isEmpty()) {
        // Closed at the end of this block, which writes out the buffer before the search opens the
        // path.
        QFile file(fx_->indexFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY(!search.run("screen", newest()));
    QVERIFY(search.lastError().contains(fx_->indexFile()));
    // A missing index is reported as an error but not as damage.
    QCOMPARE(search.indexDamaged(), damaged);

    // The next pass makes it anew, whole.
    Database db;
    bool remade = false;
    FindIndexSync opened(db);
    QVERIFY2(opened.open(fx_->aliases, &remade), qPrintable(opened.lastError()));
    // An index made where there was none does not count as remade; one that replaces a damaged
    // file does.
    QCOMPARE(remade, damaged);
    // Closed first, as the fixture's catch-up works on the same file through a connection of its
    // own.
    db.close();
    QVERIFY(fx_->catchUp());
    // The same search object that failed before: a failed run does not spoil the next one.
    QVERIFY(search.run("screen", newest()));
    QCOMPARE(FindFixture::names(search), screens);
}

void FindSyncTest::searchBetweenCommitsSeesTheRowsWritten()
{
    // Without an index all rows of the source are still to be added, so the commits below fall at
    // known places.
    QVERIFY(FindIndex::remove(fx_->indexFile()));
    std::vector<Row> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({cica, util, QDate(1991, 1, 1).addDays(i).toString(Qt::ISODate),
                        QStringLiteral("t%1.zip").arg(i), "Tool", true});
    QVERIFY(fx_->add(many));
    Database db;
    bool remade = false;
    FindIndexSync opened(db);
    QVERIFY2(opened.open(fx_->aliases, &remade), qPrintable(opened.lastError()));
    FindIndexSync sync(db);
    sync.setRowsPerCommit(100);
    QList<qint64> seen;
    const bool done = sync.catchUp(cica, [&] {
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
        FindSearch &search = *searchMade;
        // A failed run stops the catch-up early and leaves the list too short for the comparison
        // below.
        if (!search.run("tool", newest()))
            return false;
        // A failed count goes in as -1 and so cannot pass for a number of rows.
        seen << search.count().value_or(-1);
        // False at the fourth commit, which asks the catch-up to stop there.
        return seen.size() < 4;
    });
    QVERIFY(!done);
    // A stop asked for by the callback makes catchUp() return false, but it is not an error.
    QVERIFY(sync.lastError().isEmpty());
    // The adds go in id order, a hundred a commit; the first is readme.txt
    // of the blank date.
    QCOMPARE(seen, (QList<qint64>{99, 199, 299, 399}));
    // Goes on from the 400 rows already committed. If they were added again or skipped past, the
    // final count would not be 1000.
    QVERIFY(sync.catchUp(cica));
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY(search.run("tool", newest()));
    QCOMPARE(search.count(), std::optional<qint64>(1000));
}

void FindSyncTest::marksBetweenCommitsShowInOnlyNew()
{
    std::vector<Row> many;
    for (int i = 0; i < 500; ++i)
        many.push_back({cica, util, QDate(1991, 1, 1).addDays(i * 3).toString(Qt::ISODate),
                        QStringLiteral("t%1.zip").arg(i), "Tool", true});
    QVERIFY(fx_->add(many));
    QVERIFY(fx_->catchUp());
    // Just the marks of the 500 tools change, so the pass has no rows to add and its commits
    // consist of mark changes.
    QVERIFY(fx_->exec("UPDATE files.FILES SET \"Seen In Last Upload\" = 1 WHERE \"Description\" = 'Tool'"));
    Database db;
    bool remade = false;
    FindIndexSync opened(db);
    QVERIFY2(opened.open(fx_->aliases, &remade), qPrintable(opened.lastError()));
    FindIndexSync sync(db);
    sync.setRowsPerCommit(100);
    QList<qint64> counts, shown;
    FindFilter fresh;
    fresh.onlyNew = true;
    // Each commit clears a hundred marks, 500 / 100 = 5 calls in all. The count and the list are
    // taken by different calls, and a mark written in one record but not yet in the other would
    // make them differ here.
    QVERIFY(sync.catchUp(cica, [&] {
        const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
        FindSearch &search = *searchMade;
        if (!search.run("tool", fresh))
            return false;
        counts << search.count().value_or(-1);
        shown << FindFixture::names(search).size();
        return true;
    }));
    // The marks go in id order, a hundred a commit; what a search shows
    // and what it counts are the same rows.
    QCOMPARE(counts, (QList<qint64>{400, 300, 200, 100, 0}));
    QCOMPARE(shown, counts);
}

QTEST_GUILESS_MAIN(FindSyncTest)
#include "tst_findsync.moc"
