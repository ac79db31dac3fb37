/*
 * Checks how file keys are packed into blocks, how ids are handed out within a day, and how a
 * catch-up compares keys with the tables. FindKeys::encode() and decode() are tried alone first;
 * then a FindKeysWriter fills a part and a FindKeys reads it back. The writer's order matters:
 * nextId(), add() with that id, perhaps setFresh(), and flush() before anyone else can see the
 * keys. The last test goes through the whole fixture, from tables to search.
 */
#include "FindFixture.h"

#include "catalogue/files/FindKeys.h"

#include <climits>

using namespace tarnwick;
using namespace findtest;

using Keys = std::vector<FindKey>;
using Rows = std::vector<Row>;
// Test columns travel through QVariant, so both vector types are declared as metatypes, outside
// any namespace.
Q_DECLARE_METATYPE(Keys)
Q_DECLARE_METATYPE(Rows)

class FindKeysTest : public QObject {
    Q_OBJECT

private slots:
    void blocksKeepTheirKeys_data();
    void blocksKeepTheirKeys();
    void damagedBlocksAreRefused_data();
    void damagedBlocksAreRefused();
    void idsFollowOnAcrossBlocks_data();
    void idsFollowOnAcrossBlocks();
    void keysOutOfTurnAreRefused();
    void catchUpComparesKeysByteByByte_data();
    void catchUpComparesKeysByteByByte();
};

// A key is written here as path, name, date and new mark; an empty date is the usual case and a
// text appears just for dates that need keeping as they are.
void FindKeysTest::blocksKeepTheirKeys_data()
{
    QTest::addColumn<Keys>("keys");
    const QByteArray longName(300, 'n'); // its length takes two bytes
    QTest::newRow("none") << Keys{};
    QTest::newRow("one new") << Keys{{7, "a.zip", {}, true}};
    QTest::newRow("marks side by side") << Keys{{1, "a", {}, true}, {1, "b", {}, false}, {2, "c", {}, true}};
    QTest::newRow("a date kept as text") << Keys{{3, "odd.txt", "1995-1-1", false}, {3, "even.txt", {}, true}};
    QTest::newRow("path 0, an empty name") << Keys{{0, "", {}, false}};
    // The edges fit a path moved up by two bits and written seven bits to a byte: 31 * 4 = 124
    // takes one byte, 32 * 4 = 128 takes two, and (2^61 - 1) * 4 still fits the 63 bits of nine.
    QTest::newRow("paths of one to nine bytes")
        << Keys{{31, "x", {}, false}, {32, "y", "unknown", true}, {qint64(1) << 40, "z", {}, true},
                {(qint64(1) << 61) - 1, "w", {}, false}};
    QTest::newRow("a long name, bytes of UTF-8")
        << Keys{{5, longName, {}, false}, {5, QStringLiteral("écran.zip").toUtf8(), {}, true}};
    Keys full;
    // The shift binds tighter than the comparison, so this runs to 1 << maxBlockBits, the same
    // number that blocksKeepTheirKeys() passes as capacity.
    for (int i = 0; i < 1 << FindKeys::maxBlockBits; ++i)
        full.push_back({i, "f" + QByteArray::number(i), {}, i % 2 == 0});
    QTest::newRow("a full block") << full;
}

void FindKeysTest::blocksKeepTheirKeys()
{
    QFETCH(Keys, keys);
    const QByteArray bytes = FindKeys::encode(keys);
    // Starts with a stale key to show that decode() replaces what the vector held; for "none" the
    // result must be empty.
    Keys back{{99, "stale", {}, true}};
    QVERIFY(FindKeys::decode(bytes, 1 << FindKeys::maxBlockBits, &back));
    QCOMPARE(back, keys);
    // A changed mark leaves every other byte where it was.
    if (!keys.empty()) {
        Keys flipped = keys;
        flipped.front().fresh = !flipped.front().fresh;
        QCOMPARE(FindKeys::encode(flipped).size(), bytes.size());
    }
}

// Apart from the last row, the capacity of 4 is larger than the number of keys given, so the
// refusal comes from the bytes and not from the room.
void FindKeysTest::damagedBlocksAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("capacity");
    const QByteArray one = FindKeys::encode({{1, "ab", {}, false}});
    QTest::newRow("a number cut short") << QByteArray("\x85", 1) << 4;
    // The length still says two bytes, but only the "a" of "ab" is left.
    QTest::newRow("a name cut short") << one.left(one.size() - 1) << 4;
    QTest::newRow("no name at all") << QByteArray("\x04", 1) << 4;
    QTest::newRow("a date said but empty") << QByteArray("\x05\x00\x01x", 4) << 4;
    // Eleven bytes: ten that say the number goes on, then its end. Seven bits a byte need no more
    // than ten for 64 bits.
    QTest::newRow("a number too long") << QByteArray(10, '\x80') + '\x01' << 4;
    // Three keys that are good in themselves, in a block said to hold two.
    QTest::newRow("more keys than the block holds") << one + one + one << 2;
}

void FindKeysTest::damagedBlocksAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, capacity);
    Keys back;
    QVERIFY(!FindKeys::decode(bytes, capacity, &back));
}

// A day has room for 1 << shift files, so 64 files at shift 6 and 16 at shift 4 fill it to the
// last id. With 100 files and 13 a flush there are eight writers, seven of 13 files and one of 9.
void FindKeysTest::idsFollowOnAcrossBlocks_data()
{
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("files"); // of one day
    QTest::addColumn<int>("perFlush");
    QTest::newRow("one block, flushed once") << 7 << 5 << 100;
    QTest::newRow("three blocks and a bit") << 7 << 100 << 100;
    QTest::newRow("flushed in the middle of blocks") << 7 << 100 << 13;
    QTest::newRow("the whole day") << 6 << 64 << 10;
    QTest::newRow("blocks as narrow as the day") << 4 << 16 << 3;
}

void FindKeysTest::idsFollowOnAcrossBlocks()
{
    QFETCH(int, shift);
    QFETCH(int, files);
    QFETCH(int, perFlush);
    // Declared before the database, so it is destroyed after it and the directory outlives the
    // connection to the index in it.
    QTemporaryDir dir;
    Database db;
    QVERIFY(db.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI));
    QVERIFY(FindIndex::attach(db, dir.filePath(QStringLiteral("index.db")), true));
    const auto part = FindIndex::createPart(db, QStringLiteral("S"), shift);
    QVERIFY(part);
    const qint64 day = 9000;
    FindStreamError error;
    {
        // The day before and after stay out of the way.
        FindKeysWriter writer(db, *part);
        QVERIFY(writer.isValid());
        QVERIFY(writer.add(FindIndex::firstId(day - 1, shift), {1, "before", {}, false}));
        QVERIFY(writer.add(FindIndex::firstId(day + 1, shift), {1, "after", {}, false}));
        QVERIFY(writer.flush());
    }
    // The counter moves in the inner loop. Each round takes a new writer, which has to find the
    // day's last id, and perhaps a half-filled block, in what earlier writers flushed.
    for (int i = 0; i < files;) {
        FindKeysWriter writer(db, *part);
        for (int n = 0; n < perFlush && i < files; ++n, ++i) {
            const std::optional<qint64> id = writer.nextId(day);
            QCOMPARE(id, std::optional<qint64>(FindIndex::firstId(day, shift) + i));
            QVERIFY(writer.add(*id, {i % 3, "f" + QByteArray::number(i), {}, false}));
            // Marked new again by the next flush's writer: read through what is not yet written.
            if (i % 2 == 0)
                QVERIFY(writer.setFresh(*id, true));
        }
        QVERIFY(writer.flush());
    }
    FindKeysWriter full(db, *part);
    // A full day has no next id and gives an empty optional: 64 files at shift 6 do, while 5 files
    // at shift 7 give the first id plus 5.
    QCOMPARE(full.nextId(day),
             files == 1 << shift ? std::nullopt : std::optional<qint64>(FindIndex::firstId(day, shift) + files));
    FindKeys keys(db, *part, error);
    QCOMPARE(keys.lastOfDay(day), std::optional<qint64>(FindIndex::firstId(day, shift) + files - 1));
    // A day without keys is no failure: the answer is a filled optional with -1.
    QCOMPARE(keys.lastOfDay(day + 2), std::optional<qint64>(-1));
    int seen = 0;
    QVERIFY(keys.forEach(FindIndex::firstId(day, shift), FindIndex::lastId(day, shift),
                         [&](qint64 id, const FindKey &key) {
                             // Counting up from the first id shows that the keys come in ascending
                             // order, without gaps and without the neighbouring days. A failed
                             // comparison leaves just the lambda, so the count is checked again
                             // after the loop.
                             QCOMPARE(id, FindIndex::firstId(day, shift) + seen);
                             QCOMPARE(key.name, "f" + QByteArray::number(seen));
                             QCOMPARE(key.fresh, seen % 2 == 0);
                             ++seen;
                         }));
    QCOMPARE(seen, files);
    // Downwards this time, so find() must change blocks against the order in which they were
    // written.
    for (int i = files - 1; i >= 0; --i) {
        const FindKey *key = keys.find(FindIndex::firstId(day, shift) + i);
        QVERIFY(key);
        QCOMPARE(key->path, qint64(i % 3));
    }
    // Left out for a full day, where the id after the last would no longer belong to it. Elsewhere
    // a missing id gives null and leaves the error code at 0.
    if (files < 1 << shift)
        QVERIFY(!keys.find(FindIndex::firstId(day, shift) + files));
    QCOMPARE(keys.find(FindIndex::firstId(day + 1, shift))->name, QByteArray("after"));
    QCOMPARE(error.code, 0);
}

void FindKeysTest::keysOutOfTurnAreRefused()
{
    QTemporaryDir dir;
    Database db;
    QVERIFY(db.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI));
    QVERIFY(FindIndex::attach(db, dir.filePath(QStringLiteral("index.db")), true));
    const auto part = FindIndex::createPart(db, QStringLiteral("S"), 8);
    QVERIFY(part);
    FindKeysWriter writer(db, *part);
    const qint64 first = FindIndex::firstId(100, 8);
    // An empty day must start with its first id; first + 1 would leave a hole.
    QVERIFY(!writer.add(first + 1, {1, "gap", {}, false}));
    QVERIFY(!writer.setFresh(first, true));
    QVERIFY(writer.add(first, {1, "a", {}, false}));
    QVERIFY(!writer.add(first, {1, "again", {}, false}));
    QVERIFY(writer.damaged());
    // The refused calls do not spoil the good key: it is still written, and the UPDATE below needs
    // its block.
    QVERIFY(writer.flush());
    // A damaged block is refused when read, by the search and by the writer.
    QVERIFY(db.exec(("UPDATE " + FindIndex::table('d', part->id) + " SET keys = x'85'").constData()));
    FindStreamError error;
    FindKeys keys(db, *part, error);
    // A null alone could also mean that there is no such id. The error code tells damage from
    // absence.
    QVERIFY(!keys.find(first));
    QCOMPARE(error.code, SQLITE_CORRUPT);
    // A new writer has to read the block from the table and so meets the damage too.
    FindKeysWriter again(db, *part);
    QVERIFY(!again.nextId(100));
    QVERIFY(again.damaged());
}

void FindKeysTest::catchUpComparesKeysByteByByte_data()
{
    QTest::addColumn<Rows>("rows");
    const QString e = QStringLiteral("/pub/\u00e9");
    // In bytes, "B" (0x42) comes before "b" (0x62) and both before "é", which starts with 0xC3 in
    // UTF-8. So Z.zip sorts before a.zip, unlike in an order that ignores case.
    QTest::newRow("upper case before lower, UTF-8 last")
        << Rows{{cica, "/pub/b", "1995-01-01", "a.zip", "One", true},
                            {cica, "/pub/B", "1995-01-01", "Z.zip", "Two", false},
                            {cica, e, "1995-01-01", QStringLiteral("\u00e9.zip"), "Three", true},
                            {cica, "/pub/b", "1995-01-01", "Z.zip", "Four", false},
                            {cica, "/pub/b", "1995-01-01", QStringLiteral("\u00e9.zip"), "Five", true}};
    QTest::newRow("dates of a day and dates as text")
        << Rows{{cica, "/p", "1995-01-02", "a", "One", true},
                            {cica, "/p", "1995-01-01", "b", "Two", false},
                            {cica, "/p", "", "c", "Three", true},
                            {cica, "/p", "1999-12-31", "a", "Four", true},
                            {cica, "/p", "", "d", "Five", false}};
    // The shorter path sorts first: "/pu", then "/pub", then "/pub/x".
    QTest::newRow("a path the prefix of another")
        << Rows{{cica, "/pub", "1995-01-01", "a", "One", true},
                            {cica, "/pub/x", "1995-01-01", "a", "Two", false},
                            {cica, "/pu", "1995-01-01", "a", "Three", true}};
}

void FindKeysTest::catchUpComparesKeysByteByByte()
{
    QFETCH(Rows, rows);
    FindFixture fx;
    QVERIFY(fx.add(rows));
    // Dates no day can give back, kept as text in the keys.
    QVERIFY(fx.exec("UPDATE files.FILES SET \"Date\" = '1995-1-1' WHERE \"Description\" = 'Three'"));
    FindIndexSync::Stats stats;
    QVERIFY(fx.catchUp(&stats));
    QCOMPARE(stats.added, qint64(rows.size()));
    // Every row met again in the comparison: nothing to add, the part kept.
    QVERIFY(fx.catchUp(&stats));
    // If the keys and the tables were walked in different orders, rows already indexed would look
    // new or gone, and this count or the rebuilt flag would show it.
    QCOMPARE(stats.added, qint64(0));
    QCOMPARE(stats.marksChanged, qint64(0));
    QVERIFY(!stats.rebuilt);
    // Turns every mark round. ifnull() is needed because 1 - NULL stays NULL, and such a row would
    // keep its mark.
    QVERIFY(fx.exec("UPDATE files.FILES SET \"Seen In Last Upload\" = 1 - ifnull(\"Seen In Last Upload\", 0)"));
    QVERIFY(fx.catchUp(&stats));
    QCOMPARE(stats.marksChanged, qint64(rows.size()));
    QVERIFY(!stats.rebuilt);
    FindFilter fresh;
    fresh.onlyNew = true;
    // Each description is a different number word and so finds one row, where names such as Z.zip
    // occur twice. Rows that were new must now be missing, and the others must appear.
    for (const Row &row : rows)
        QCOMPARE(fx.find(row.description, fresh), row.fresh ? QStringList() : QStringList{row.name});
}

QTEST_GUILESS_MAIN(FindKeysTest)
#include "tst_findkeys.moc"
