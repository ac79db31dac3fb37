// Find in Catalogue's index kept current by the catalogue's own writes: an
// import through the store's writer and a Clean through the store reach the
// indexer without anyone telling it, on the table files and on a server.
#include "FindFixture.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/FindIndexer.h"
#include "catalogue/FindSearch.h"
#include "tests/support/backends/Backends.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;

namespace {
constexpr int idleWithin = 30000; // ms; a bound for a hang, never reached in a pass

const QString cica = QStringLiteral("CICA/Windows");
const QString simtel = QStringLiteral("SimTel/Win3");

struct Fixture {
    QTemporaryDir dir;
    Aliases aliases{dir.filePath("cica"), dir.filePath("priv")};
    std::unique_ptr<CatalogueStore> store;

    Fixture()
    {
        // The catalogue is made on the backend that the test runs on; without one nothing here can
        // go on, so the run ends with the error.
        auto fresh = tarnwick::testing::freshCatalogue(aliases, true);
        if (!fresh.store)
            qFatal("%s", qPrintable(fresh.error));
        store = std::move(fresh.store);
        for (Table t : {Table::Source, Table::Category, Table::Files})
            if (!store->open(t))
                qFatal("%s", qPrintable(store->lastError()));
    }

    // One source's files in one category, as an import writes them.
    bool import(const QString &source, const QStringList &names)
    {
        // The writer lives until the return, and its end is what lets the indexer work again, so
        // an import is over for the indexer once this function returns.
        const std::unique_ptr<CatalogueWriter> writer = store->newWriter();
        // The order is begin, category, files, commit. Any failure returns before the commit.
        if (!writer->begin() || !writer->putCategory({source, "util", "/pub/util", QString()}))
            return false;
        for (const QString &name : names)
            if (!writer->addFile({source, "/pub/util", QDate(1995, 6, 1), name, 0, "Disk tool"}))
                return false;
        return writer->commit();
    }
};

// The names the index finds for "disk", in name order.
QStringList found(const Aliases &aliases)
{
    const std::unique_ptr<FindSearch> search = newFindSearch(aliases);
    FindFilter filter;
    // All the files here have the same date, so the order by name is what makes the lists
    // predictable.
    filter.sortBy = FindSort::Name;
    // A failed search returns its error as the only name, which no test expects, so the comparison
    // prints the reason.
    if (!search->run(QStringLiteral("disk"), filter))
        return {QStringLiteral("<failed: %1>").arg(search->lastError())};
    return findtest::FindFixture::names(*search);
}
} // namespace

class FindCurrentTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void writesThroughTheStoreReachTheIndex_data();
    void writesThroughTheStoreReachTheIndex();
    void anOpenWriterHoldsThePassesOff();
};

void FindCurrentTest::writesThroughTheStoreReachTheIndex_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QStringList>("expected");
    // The new file joins the two already in the same category; an import does not replace them.
    QTest::newRow("an import") << "import" << QStringList{"a.zip", "b.zip", "c.zip", "fresh.zip"};
    // c.zip belongs to SimTel and has to outlast a Clean of CICA.
    QTest::newRow("a Clean of one source") << "clean source" << QStringList{"c.zip"};
    QTest::newRow("a Clean of every source") << "clean all" << QStringList{};
}

void FindCurrentTest::writesThroughTheStoreReachTheIndex()
{
    QFETCH(QString, write);
    QFETCH(QStringList, expected);
    Fixture fx;
    QVERIFY(fx.import(cica, {"a.zip", "b.zip"}));
    QVERIFY(fx.import(simtel, {"c.zip"}));
    FindIndexer indexer(fx.aliases);
    // Both imports were made before the indexer existed, so its first pass has to find them by
    // itself.
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(indexer.problem(), QString());
    QCOMPARE(found(fx.aliases), (QStringList{"a.zip", "b.zip", "c.zip"}));

    // Only the store is called from here to waitIdle(). The indexer has to learn of the write on
    // its own, and soon enough that waitIdle() does not return with the old index.
    if (write == "import")
        QVERIFY(fx.import(cica, {"fresh.zip"}));
    else if (write == "clean source")
        QVERIFY2(fx.store->cleanSource(cica), qPrintable(fx.store->lastError()));
    else
        QVERIFY2(fx.store->cleanAll(), qPrintable(fx.store->lastError()));
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(indexer.problem(), QString());
    QCOMPARE(found(fx.aliases), expected);
    // Once the index has caught up with a Clean, no source may stay left out of the searches, or
    // files imported later would not be listed.
    const FindIndexer::LeftOut left = indexer.leftOut();
    QVERIFY(!left.all);
    QCOMPARE(left.sources, QStringList());
}

void FindCurrentTest::anOpenWriterHoldsThePassesOff()
{
    Fixture fx;
    QVERIFY(fx.import(cica, {"a.zip"}));
    FindIndexer indexer(fx.aliases);
    indexer.start();
    QVERIFY(indexer.waitIdle(idleWithin));
    {
        // The braces set the writer's life: the passes are held off until it is destroyed, not
        // just until it commits.
        const std::unique_ptr<CatalogueWriter> writer = fx.store->newWriter();
        QVERIFY(writer->begin());
        QVERIFY(writer->putCategory({cica, "util", "/pub/util", QString()}));
        QVERIFY(writer->addFile({cica, "/pub/util", QDate(1995, 6, 1), "b.zip", 0, "Disk tool"}));
        QVERIFY(writer->commit());
        // Work asked for meanwhile waits for the import's end.
        indexer.behind();
        // A wait of 300 ms has to run out, as the work asked for cannot begin while the writer is
        // there.
        QVERIFY(!indexer.waitIdle(300));
        QVERIFY(indexer.isIndexing());
        // b.zip is committed to the tables by now, but the index does not have it yet.
        QCOMPARE(found(fx.aliases), QStringList{"a.zip"});
    }
    // The writer is gone, so the waiting pass runs without being asked for again and brings b.zip
    // in.
    QVERIFY(indexer.waitIdle(idleWithin));
    QCOMPARE(found(fx.aliases), (QStringList{"a.zip", "b.zip"}));
}

TARNWICK_TEST_ON_EACH_BACKEND(FindCurrentTest, QCoreApplication)

#include "tst_findcurrent.moc"
