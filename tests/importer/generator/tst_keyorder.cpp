/*
 * Tests the sort keys made from CSV records, and the rewriting of a CSV file in the order of those
 * keys. recordKey() turns a record into bytes whose plain comparison follows path, then date, then
 * file name, and gives an empty key for a malformed record. writeInKeyOrder() runs on a small file
 * in a temporary folder, and its output is compared byte for byte. The rows of each test come from
 * the slot of the same name ending in _data, which QtTest calls first.
 */
#include "KeyOrder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick::bench;

class KeyOrderTest : public QObject {
    Q_OBJECT
private slots:
    void keysOrderAsTheColumns_data();
    void keysOrderAsTheColumns();
    void malformedRecordsHaveNoKey_data();
    void malformedRecordsHaveNoKey();
    void rowsAreWrittenInKeyOrder_data();
    void rowsAreWrittenInKeyOrder();
};

void KeyOrderTest::keysOrderAsTheColumns_data()
{
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("higher");
    // The date and the name both point the other way here, so only the path can put the first
    // record lower.
    QTest::newRow("path decides before date") << QByteArray(R"("s","/a","1995-01-01","z.zip",0,"")")
                                              << QByteArray(R"("s","/b","1990-01-01","a.zip",0,"")");
    QTest::newRow("date decides before name") << QByteArray(R"("s","/a","1990-01-01","z.zip",0,"")")
                                              << QByteArray(R"("s","/a","1995-01-01","a.zip",0,"")");
    // Compared as quoted lines these would sort the other way: '"' is
    // above ' ' and below letters.
    QTest::newRow("shorter field first, before a space") << QByteArray(R"("s","/a","1990-01-01","x",0,"")")
                                                         << QByteArray(R"("s","/a b","1990-01-01","a",0,"")");
    // The name field holds a and one quote mark, byte 0x22, which comes just before #, byte 0x23.
    QTest::newRow("doubled quote is one") << QByteArray(R"("s","/a","1990-01-01","a""",0,"")")
                                          << QByteArray(R"("s","/a","1990-01-01","a#",0,"")");
    // Case is not folded: A is 0x41 and a is 0x61, so A.ZIP comes first.
    QTest::newRow("unquoted fields") << QByteArray("s,/a,1990-01-01,A.ZIP,0,") << QByteArray("s,/a,1990-01-01,a.zip,0,");
    // Bytes must compare as unsigned: z is 0x7a and the other name begins with 0xc3, which as a
    // signed char would be negative and sort first.
    QTest::newRow("bytes above 127 after ASCII") << QByteArray("s,/a,1990-01-01,z,0,")
                                                 << QByteArray("s,/a,1990-01-01,\xc3\xa9,0,");
    QTest::newRow("description does not count") << QByteArray(R"("s","/a","1990-01-01","a",0,"zzz")")
                                                 << QByteArray(R"("s","/a","1990-01-01","b",0,"aaa")");
}

void KeyOrderTest::keysOrderAsTheColumns()
{
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, higher);
    const QByteArray a = recordKey(lower);
    const QByteArray b = recordKey(higher);
    // An empty key sorts below any other, so without this check a lower record that failed to
    // parse would pass the comparison.
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY2(a < b, (a.toHex() + " / " + b.toHex()).constData());
}

void KeyOrderTest::malformedRecordsHaveNoKey_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("three fields") << QByteArray(R"("s","/a","1990-01-01")");
    QTest::newRow("unclosed quote") << QByteArray(R"("s","/a,"1990-01-01","a",0,"")");
    QTest::newRow("text after a closing quote") << QByteArray(R"("s"x,"/a","1990-01-01","a",0,"")");
    QTest::newRow("empty") << QByteArray();
}

void KeyOrderTest::malformedRecordsHaveNoKey()
{
    QFETCH(QByteArray, record);
    QVERIFY(recordKey(record).isEmpty());
}

void KeyOrderTest::rowsAreWrittenInKeyOrder_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QByteArray>("sorted");
    QTest::newRow("shuffled") << QByteArray("s,/b,1990-01-01,a,0,one\n"
                                            "s,/a,1991-01-01,a,0,two\n"
                                            "s,/a,1990-01-01,b,0,three\n")
                              << QByteArray("s,/a,1990-01-01,b,0,three\n"
                                            "s,/a,1991-01-01,a,0,two\n"
                                            "s,/b,1990-01-01,a,0,one\n");
    // The two /b rows share path, date and name, so the sort has to be stable to leave first ahead
    // of second.
    QTest::newRow("equal keys keep their order") << QByteArray("s,/b,1990-01-01,a,0,first\n"
                                                               "s,/a,1990-01-01,a,0,x\n"
                                                               "s,/b,1990-01-01,a,0,second\n")
                                                 << QByteArray("s,/a,1990-01-01,a,0,x\n"
                                                               "s,/b,1990-01-01,a,0,first\n"
                                                               "s,/b,1990-01-01,a,0,second\n");
    // A record can span two lines of the file, so the rows cannot simply be split at line ends.
    QTest::newRow("a line end inside quotes") << QByteArray("s,/b,1990-01-01,a,0,\"two\nlines\"\n"
                                                            "s,/a,1990-01-01,a,0,x\n")
                                              << QByteArray("s,/a,1990-01-01,a,0,x\n"
                                                            "s,/b,1990-01-01,a,0,\"two\nlines\"\n");
}

void KeyOrderTest::rowsAreWrittenInKeyOrder()
{
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, sorted);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    QFile in(csv);
    QVERIFY(in.open(QIODevice::WriteOnly) && in.write(rows) == rows.size());
    // Closing flushes the buffered rows to disk before the path is handed to writeInKeyOrder().
    in.close();
    const QString out = keyOrderPath(csv);
    QCOMPARE(out, dir.filePath(QStringLiteral("rows-by-key.csv")));
    const Done written = writeInKeyOrder(csv, out);
    QVERIFY2(bool(written), qPrintable(written.error));
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), sorted);
}

QTEST_GUILESS_MAIN(KeyOrderTest)
#include "tst_keyorder.moc"
