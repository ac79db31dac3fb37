#include "importer/HashSlots.h"

#include <QTest>

#include <map>

using tarnwick::HashSlots;

// The flat table the line routines look their directories and waiting
// files up in: hashes that share their low bits, runs that wrap round the
// end of the slots, and taking out from the middle of a run.
class TestHashSlots : public QObject {
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void growsPastItsSlots();
};

void TestHashSlots::operations_data()
{
    // Each step "+H:V" puts value V under hash H, "-H:V" takes it out; then
    // each hash is looked up for each value it was ever given.
    QTest::addColumn<QStringList>("steps");
    // The table starts with 64 slots: hashes 64 apart share a first slot.
    QTest::newRow("distinct") << QStringList{"+1:1", "+2:2", "+3:3"};
    QTest::newRow("one first slot, taken out at the front")
        << QStringList{"+5:1", "+69:2", "+133:3", "-5:1"};
    QTest::newRow("one first slot, taken out in the middle")
        << QStringList{"+5:1", "+69:2", "+133:3", "+6:4", "-69:2"};
    QTest::newRow("a run round the end of the slots")
        << QStringList{"+63:1", "+127:2", "+191:3", "+0:4", "+1:5", "-63:1", "-0:4"};
    QTest::newRow("one hash, two values") << QStringList{"+9:1", "+9:2", "-9:1", "+73:3"};
    QTest::newRow("taken out and put again") << QStringList{"+7:1", "-7:1", "+7:2", "+71:3", "-71:3"};
    QTest::newRow("taking out what is not there") << QStringList{"+4:1", "-4:2", "-68:1"};
}

void TestHashSlots::operations()
{
    QFETCH(QStringList, steps);
    HashSlots<int> table;
    std::multimap<size_t, int> held;
    std::multimap<size_t, int> ever;
    for (const QString &step : steps) {
        const QStringList parts = step.mid(1).split(u':');
        const size_t hash = parts[0].toULongLong();
        const int value = parts[1].toInt();
        ever.emplace(hash, value);
        if (step[0] == u'+') {
            table.insert(hash, value);
            held.emplace(hash, value);
            continue;
        }
        bool there = false;
        for (auto [at, end] = held.equal_range(hash); at != end; ++at)
            if (at->second == value) {
                held.erase(at);
                there = true;
                break;
            }
        QCOMPARE(table.erase(hash, [&](int v) { return v == value; }), there);
    }
    QCOMPARE(table.size(), held.size());
    for (const auto &[hash, value] : ever) {
        bool there = false;
        for (auto [at, end] = held.equal_range(hash); at != end; ++at)
            there = there || at->second == value;
        const int *found = table.find(hash, [v = value](int x) { return x == v; });
        QVERIFY2((found != nullptr) == there, qPrintable(QStringLiteral("%1:%2").arg(hash).arg(value)));
        if (found)
            QCOMPARE(*found, value);
    }
}

void TestHashSlots::growsPastItsSlots()
{
    // Many more than the first slots, every fourth taken out again, in
    // hashes that crowd a few first table.
    HashSlots<int> table;
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        table.insert(size_t(i % 40) * 1024 + size_t(i / 40), i);
    for (int i = 0; i < count; i += 4)
        QVERIFY(table.erase(size_t(i % 40) * 1024 + size_t(i / 40), [i](int v) { return v == i; }));
    QCOMPARE(table.size(), size_t(count - count / 4));
    for (int i = 0; i < count; ++i) {
        const int *found = table.find(size_t(i % 40) * 1024 + size_t(i / 40), [i](int v) { return v == i; });
        QCOMPARE(found != nullptr, i % 4 != 0);
    }
    QVERIFY(table.contains(size_t(1) * 1024));
    table.clear();
    QVERIFY(!table.contains(size_t(1) * 1024));
    QCOMPARE(table.size(), size_t(0));
}

QTEST_GUILESS_MAIN(TestHashSlots)
#include "tst_hashslots.moc"
