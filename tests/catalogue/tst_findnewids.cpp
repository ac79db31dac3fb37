/*
 * Checks the lists of new files' ids that a search limited to new files reads.
 * FindNewIds::encode() and decode() turn ids into gaps counted from a block's base; contains()
 * looks ids up in a part; and a FindSearch has to report a damaged list. The expected marks come
 * from the keys of the same index, so the two records of what is new are held against each other.
 */
#include "FindFixture.h"

#include "catalogue/files/FindKeys.h"
#include "catalogue/files/FindNewIds.h"

#include <algorithm>
#include <climits>

using namespace tarnwick;
using namespace findtest;

using Ids = std::vector<qint64>;
Q_DECLARE_METATYPE(Ids)

class FindNewIdsTest : public QObject {
    Q_OBJECT

private slots:
    void blocksKeepTheirIds_data();
    void blocksKeepTheirIds();
    void damagedBlocksAreRefused_data();
    void damagedBlocksAreRefused();
    void containsInAnyOrder();
    void searchReportsADamagedBlock();
};

void FindNewIdsTest::blocksKeepTheirIds_data()
{
    QTest::addColumn<Ids>("ids");
    QTest::addColumn<qint64>("base");
    QTest::newRow("none") << Ids{} << qint64(0);
    QTest::newRow("the block's first id") << Ids{4096} << qint64(4096);
    QTest::newRow("side by side") << Ids{10, 11, 12, 13} << qint64(8);
    QTest::newRow("gaps of one, two and five bytes")
        << Ids{5, 5 + 100, 5 + 100 + 20000, 5 + 100 + 20000 + (qint64(1) << 34)} << qint64(0);
    // From base 0 the first gap is 127, the most one byte holds with seven bits; the second, 255 -
    // 127 = 128, needs two.
    QTest::newRow("a gap of 127 and of 128") << Ids{127, 255} << qint64(0);
}

void FindNewIdsTest::blocksKeepTheirIds()
{
    QFETCH(Ids, ids);
    QFETCH(qint64, base);
    const QByteArray bytes = FindNewIds::encode(ids, base);
    // A leftover id, which decode() must clear away.
    Ids back{-1};
    QVERIFY(FindNewIds::decode(bytes, base, base + (qint64(1) << 40), &back));
    QCOMPARE(back, ids);
}

// The block in these cases ends at id 99. A gap of zero is fine for the first id, which may equal
// the base, but later it would repeat an id. 0x64 is 100, one too far; 0x32 twice is 50 + 50 =
// 100, though each gap alone would fit.
void FindNewIdsTest::damagedBlocksAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a number cut short") << QByteArray("\x05\x85", 2);
    QTest::newRow("an id twice") << QByteArray("\x05\x00", 2);
    QTest::newRow("beyond the block") << QByteArray("\x64", 1);
    QTest::newRow("past the block's end by adding up") << QByteArray("\x32\x32", 2);
    QTest::newRow("a number too long") << QByteArray(10, '\x80') + '\x01';
}

void FindNewIdsTest::damagedBlocksAreRefused()
{
    QFETCH(QByteArray, bytes);
    Ids back;
    // A block of ids 0 to 99.
    QVERIFY(!FindNewIds::decode(bytes, 0, 99, &back));
}

void FindNewIdsTest::containsInAnyOrder()
{
    FindFixture fx;
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({cica, util, QDate(1990, 1, 1).addDays(i).toString(Qt::ISODate),
                        QStringLiteral("f%1.zip").arg(i), "File", i % 3 == 0});
    QVERIFY(fx.add(rows));
    QVERIFY(fx.catchUp());
    TableFilesCatalogue cat(fx.aliases);
    QVERIFY(cat.open(Table::Files));
    const FindIndex::Attached attached = FindIndex::attach(cat.database(), fx.indexFile(), false);
    QVERIFY2(attached, qPrintable(attached.error));
    const auto part = FindIndex::part(cat.database(), cica);
    QVERIFY(part);
    std::vector<std::pair<qint64, bool>> all;
    FindStreamError streamError;
    FindKeys keys(cat.database(), *part, streamError);
    // Takes every key of the part in ascending order, with its mark as the expected answer.
    QVERIFY(keys.forEach(0, LLONG_MAX, [&](qint64 id, const FindKey &key) { all.emplace_back(id, key.fresh); }));
    std::reverse(all.begin(), all.end());
    QCOMPARE(int(all.size()), 300);
    FindNewIds fresh(cat.database(), *part, streamError);
    // Descending as the streams ask, then every third id upwards, then ids
    // between the files' (one file a day).
    for (const auto &[id, isNew] : all)
        QCOMPARE(fresh.contains(id), isNew);
    // Begins at the lowest id. The files at steps of three are those with i % 3 == 0, so this pass
    // meets the new ones.
    for (auto it = all.rbegin(); it < all.rend(); it += 3)
        QCOMPARE(fresh.contains(it->first), it->second);
    for (const auto &entry : all)
        QVERIFY(!fresh.contains(entry.first + 1));
    QCOMPARE(streamError.code, 0);
}

void FindNewIdsTest::searchReportsADamagedBlock()
{
    FindFixture fx;
    QVERIFY(fx.add(standardRows));
    QVERIFY(fx.catchUp());
    {
        Database db;
        QVERIFY(db.open(fx.indexFile(), SQLITE_OPEN_READWRITE));
        // Both bytes say that the number goes on, so it never ends.
        QVERIFY(db.exec("UPDATE n1 SET ids = x'8080'"));
    }
    FindFilter fresh;
    fresh.onlyNew = true;
    const std::unique_ptr<FindSearch> searchMade = newFindSearch(fx.aliases);
    FindSearch &search = *searchMade;
    // Still succeeds: the blocks are read when count() or hits() needs them, and the damage shows
    // there.
    QVERIFY(search.run("zip", fresh));
    QVERIFY(!search.count());
    QVERIFY(search.indexDamaged());
    // Run again so that hits() meets the damage itself, not after a failed count().
    QVERIFY(search.run("zip", fresh));
    QVERIFY(!search.hits(0, 10));
    QVERIFY(search.indexDamaged());
    // Without the filter the blocks are not read.
    QVERIFY(search.run("zip", {}));
    QCOMPARE(search.count(), std::optional<qint64>(6));
}

QTEST_GUILESS_MAIN(FindNewIdsTest)
#include "tst_findnewids.moc"
