/*
 * Runs a FindIndexer, which works on a thread of its own, against the fixture's tables and checks
 * what searches find before, during and after its passes. The tests change the tables through the
 * fixture, tell the indexer with start(), cleared() or importEnded(), wait in waitIdle(), and then
 * search. The searches are made from the aliases, not from the indexer, so they answer on what is
 * committed to the index file.
 */
#include "FindFixture.h"

#include "catalogue/FindIndexer.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>

using namespace tarnwick;
using namespace findtest;

namespace {
constexpr int idleWithin = 30000; // ms; a bound for a hang, never reached in a pass

// Fields are source, path, date, name, description and the new mark. Expected lists and totals
// below depend on these rows: "screen" finds ssaver22.zip (August) before screen.zip (May) because
// the newest comes first, and the three CICA rows are part of the 2003 counted in the last test.
const std::vector<Row> rows = {
    {cica, "/ftp/pub/win3/util", "1995-06-01", "vbrun300.zip", "Visual Basic runtime", true},
    {cica, "/ftp/pub/win3/util", "1995-05-01", "screen.zip", "Screen saver", false},
    {cica, "/ftp/pub/win3/games", "", "readme.txt", "Read me first", true},
    {simtel, "/pub/win3/desktop", "1995-08-01", "ssaver22.zip", "Screen savers", true},
    {simtel, "/pub/win3/desktop", "1992-02-02", "vbrun100.zip", "VB runtime", false},
};

// One file a day from 1980-01-01, so every tool is older than the dated rows above and gets its id
// right after the blank date: t0.zip is of 1980-01-01, t99.zip of 1980-04-09.
std::vector<Row> tools(int n)
{
    std::vector<Row> many;
    for (int i = 0; i < n; ++i)
        many.push_back({cica, "/ftp/pub/win3/tools", QDate(1980, 1, 1).addDays(i).toString(Qt::ISODate),
                        QStringLiteral("t%1.zip").arg(i), "Tool", true});
    return many;
}
} // namespace

class FindIndexerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startBuildsAMissingIndex();
    void startRemakesADamagedIndex_data();
    void startRemakesADamagedIndex();
    void startCatchesUpWhatIsBehind();
    void cleanLeavesTheSourceOutUntilItsPass();
    void shiftCleanLeavesEverythingOut();
    void importHoldsOffThePasses();
    void searchDuringIndexingAnswersOnRowsIndexed();

private:
    // Made anew by init() for each test and each data row. A test's FindIndexer is a local, so it
    // is gone before cleanup() takes the fixture away.
    std::unique_ptr<FindFixture> fx_;
};

void FindIndexerTest::init()
{
    fx_ = std::make_unique<FindFixture>();
    QVERIFY(fx_->add(rows));
}

void FindIndexerTest::cleanup()
{
    fx_.reset();
}

void FindIndexerTest::startBuildsAMissingIndex()
{
    QVERIFY(!QFile::exists(fx_->indexFile()));
    FindIndexer indexer(fx_->aliases);
    QSignalSpy changes(&indexer, &FindIndexer::indexingChanged);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    QVERIFY(!indexer.isIndexing());
    QCOMPARE(indexer.problem(), QString());
    QCOMPARE(fx_->find("screen"), (QStringList{"ssaver22.zip", "screen.zip"}));
    // The signals may reach the spy only when the event loop runs, so this waits for both: true as
    // the work begins, false as it ends.
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
}

void FindIndexerTest::startRemakesADamagedIndex_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("another program's database") << "foreign";
}

void FindIndexerTest::startRemakesADamagedIndex()
{
    QFETCH(QString, damage);
    // Three thousand rows make the index large enough for the cut below to remove real content.
    QVERIFY(fx_->add(tools(3000)));
    QVERIFY(fx_->catchUp());
    QFile file(fx_->indexFile());
    if (damage == "garbage") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("garbage").repeated(4096));
    } else if (damage == "truncated") {
        // The header and schema stay; the parts' pages go.
        QVERIFY(file.size() > 16 * 4096);
        // More than 16 pages of 4096 bytes were there and 8 stay, so at least half of the file is
        // lost.
        QVERIFY(file.resize(8 * 4096));
    } else {
        // The good index has to go first, otherwise the foreign table would just be added to it.
        QVERIFY(FindIndex::remove(fx_->indexFile()));
        Database other;
        QVERIFY(other.open(fx_->indexFile(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
        QVERIFY(other.exec("CREATE TABLE notes (text TEXT)"));
    }
    // Writes out what QFile still buffers before the indexer opens the same path. In the foreign
    // case the file was never opened here and this does nothing.
    file.close();

    FindIndexer indexer(fx_->aliases);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(indexer.problem(), QString());
    QCOMPARE(fx_->find("screen"), (QStringList{"ssaver22.zip", "screen.zip"}));
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY(search.run("tool", {}));
    // An empty optional would mean that the count failed, so comparing with a filled one checks
    // success and number together.
    QCOMPARE(search.count(), std::optional<qint64>(3000));
}

void FindIndexerTest::startCatchesUpWhatIsBehind()
{
    QVERIFY(fx_->catchUp());
    // Imports the index did not follow: a program that ended before its
    // pass, or another program.
    QVERIFY(fx_->add({{simtel, "/pub/win3/desktop", "1995-09-01", "newone.zip", "Screen blanker", true},
                      {cica, "/ftp/pub/win3/util", "1995-06-01", "vbrun300.zip", "Visual Basic runtime", false}}));
    FindFilter fresh;
    fresh.onlyNew = true;
    // The tables have changed but no pass has run: newone.zip is not found yet and vbrun300.zip
    // still counts as new.
    QCOMPARE(fx_->find("screen"), (QStringList{"ssaver22.zip", "screen.zip"}));
    QCOMPARE(fx_->find("vbrun300", fresh), QStringList{"vbrun300.zip"});

    FindIndexer indexer(fx_->aliases);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(fx_->find("screen"), (QStringList{"newone.zip", "ssaver22.zip", "screen.zip"}));
    QCOMPARE(fx_->find("vbrun300", fresh), QStringList{});
}

void FindIndexerTest::cleanLeavesTheSourceOutUntilItsPass()
{
    FindIndexer indexer(fx_->aliases);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    // Comes before the DELETE: from here until the pass after cleared(), leftOut() names the
    // source, while the index still holds rows that are going from the tables.
    indexer.clearing(cica);
    QCOMPARE(indexer.leftOut().sources, QStringList{cica});
    QVERIFY(!indexer.leftOut().all);
    QVERIFY(fx_->exec(QStringLiteral("DELETE FROM files.FILES WHERE \"Source Name\" = '%1'").arg(cica)));
    indexer.cleared(cica);
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(indexer.leftOut().sources, QStringList{});
    QCOMPARE(fx_->find("zip"), (QStringList{"ssaver22.zip", "vbrun100.zip"}));

    Database db;
    bool remade = false;
    FindIndexSync opened(db);
    QVERIFY2(opened.open(fx_->aliases, &remade), qPrintable(opened.lastError()));
    const auto parts = FindIndex::parts(db);
    // The cleared source must lose its part altogether, not keep an empty one.
    QVERIFY(parts && parts->size() == 1);
    QCOMPARE(parts->front().sourceName, simtel);
}

void FindIndexerTest::shiftCleanLeavesEverythingOut()
{
    FindIndexer indexer(fx_->aliases);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    // A call without a source name covers everything: leftOut() then sets its all flag.
    indexer.clearing(QString());
    QVERIFY(indexer.leftOut().all);
    QVERIFY(fx_->exec("DELETE FROM files.FILES"));
    indexer.cleared(QString());
    QVERIFY(indexer.waitIdle(idleWithin));
    QVERIFY(!indexer.leftOut().all);
    QCOMPARE(fx_->find("zip"), QStringList{});
    Database db;
    bool remade = false;
    FindIndexSync opened(db);
    QVERIFY2(opened.open(fx_->aliases, &remade), qPrintable(opened.lastError()));
    QCOMPARE(FindIndex::parts(db)->size(), std::size_t(0));
}

void FindIndexerTest::importHoldsOffThePasses()
{
    FindIndexer indexer(fx_->aliases);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    indexer.importStarting();
    QVERIFY(fx_->add({{simtel, "/pub/win3/desktop", "1995-09-01", "newone.zip", "Screen blanker", true}}));
    // Asks for a pass in the middle of the import. It is kept, not dropped, which is why
    // isIndexing() is already true although nothing is indexed.
    indexer.cleared(simtel);
    // Held off: the work waits for the end of the import.
    QVERIFY(indexer.isIndexing());
    // Must run into its 300 ms limit, so this is a wait that is meant to fail.
    QVERIFY(!indexer.waitIdle(300));
    QCOMPARE(fx_->find("blanker"), QStringList{});
    indexer.importEnded(simtel);
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(fx_->find("blanker"), QStringList{"newone.zip"});
}

void FindIndexerTest::searchDuringIndexingAnswersOnRowsIndexed()
{
    QVERIFY(fx_->add(tools(2000)));
    FindIndexer indexer(fx_->aliases);
    indexer.setRowsPerCommit(100);
    QSemaphore committed;
    QSemaphore goOn;
    // Counted up on the indexer's thread and read on the test's.
    std::atomic<int> commits = 0;
    indexer.setCommitHook([&] {
        // Only the first commit stops the indexer. It stays in the hook until goOn is released, so
        // the search below meets an index with exactly one commit of tools in it; later commits
        // pass straight through.
        if (++commits == 1) {
            committed.release();
            goOn.acquire();
        }
    });
    indexer.start();
    QVERIFY(committed.tryAcquire(1, idleWithin));
    QVERIFY(indexer.isIndexing());
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx_->aliases);
    FindSearch &search = *searchMade;
    QVERIFY(search.run("tool", {}));
    // The first hundred ids: readme.txt of the blank date, then 99 tools.
    QCOMPARE(search.count(), std::optional<qint64>(99));
    goOn.release();
    QVERIFY(indexer.waitIdle(idleWithin));
    QVERIFY(search.run("tool", {}));
    QCOMPARE(search.count(), std::optional<qint64>(2000));
    QCOMPARE(commits.load(), 20); // 2003 rows of CICA/Windows, a hundred a commit
}

// The test class is declared in a .cpp file, so its moc output has to be included below for
// Q_OBJECT to link.
QTEST_GUILESS_MAIN(FindIndexerTest)
#include "tst_findindexer.moc"
