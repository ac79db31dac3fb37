// What a fetch accepts before it replaces a file: the address, and the body
// as it arrives in pieces of any size.

#include "FetchFixtures.h"

#include "fetch/BodyCheck.h"
#include "fetch/FetchAddress.h"
#include "fetch/FetchTypes.h"

#include <QtTest>

using namespace tarnwick::fetch;
using namespace tarnwick::fetch::testing;

class TestBodyCheck : public QObject {
    Q_OBJECT
private slots:
    void body_data();
    void body();
    void address_data();
    void address();
    void validatorsText_data();
    void validatorsText();
};

void TestBodyCheck::body_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    const QByteArray text = listing();
    const QByteArray gz = gzipped(text);
    // Enough text that the compressed form needs more than one scratch buffer to inflate.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += listing(QByteArray::number(i));
    const QByteArray bigGz = gzipped(big);
    QByteArray flipped = gz;
    flipped[gz.size() / 2] = char(flipped[gz.size() / 2] ^ 0x55);

    QTest::newRow("listing") << text << false << QString();
    QTest::newRow("html doctype") << QByteArray("<!DOCTYPE html>\n<html><body>Sign in</body></html>") << false
                                  << "HTML page";
    QTest::newRow("html after a BOM and blanks") << QByteArray("\xEF\xBB\xBF\n  <HTML>\n<head>") << false << "HTML page";
    QTest::newRow("html later in a listing") << text + "<html>" << false << QString();
    QTest::newRow("gzip") << gz << true << QString();
    QTest::newRow("big gzip") << bigGz << true << QString();
    QTest::newRow("two gzip members") << gz + gzipped(listing("2")) << true << QString();
    QTest::newRow("gzip with zero padding") << gz + QByteArray(300, '\0') << true << QString();
    QTest::newRow("gzip cut short") << gz.left(gz.size() - 9) << true << "ends early";
    QTest::newRow("big gzip cut short") << bigGz.left(bigGz.size() / 2) << true << "ends early";
    QTest::newRow("gzip damaged") << flipped << true << "damaged";
    QTest::newRow("gzip followed by text") << gz + "trailing text" << true << "damaged";
    QTest::newRow("padding then text") << gz + QByteArray(4, '\0') + "x" << true << "followed by other data";
    QTest::newRow("plain text where gzip was expected") << text << true << "damaged";
    QTest::newRow("html where gzip was expected") << QByteArray("<!DOCTYPE html><p>moved</p>") << true
                                                  << "HTML page";
    QTest::newRow("empty gzip") << QByteArray() << true << "empty";
}

void TestBodyCheck::body()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gzip);
    QFETCH(QString, refusal);
    // The same verdict however the network cuts the body into pieces.
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(1) << 20}) {
        BodyCheck check({true, gzip});
        bool ok = true;
        for (qsizetype at = 0; ok && at < bytes.size(); at += piece)
            ok = check.feed(bytes.constData() + at, std::min(piece, bytes.size() - at));
        ok = ok && check.finish();
        QVERIFY2(ok == refusal.isEmpty(), qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(check.reason())));
        if (!ok)
            QVERIFY2(check.reason().contains(refusal), qPrintable(check.reason()));
    }
}

void TestBodyCheck::address_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("display");

    QTest::newRow("http") << "http://archive.example.org/pub/ls-lR.gz" << QString()
                          << "http://archive.example.org/pub/ls-lR.gz";
    QTest::newRow("https with port") << "https://127.0.0.1:8443/x" << QString() << "https://127.0.0.1:8443/x";
    QTest::newRow("ftp with a user") << "ftp://anna@ftp.example.org/ls-lR" << QString()
                                     << "ftp://anna@ftp.example.org/ls-lR";
    QTest::newRow("ftp with a password") << "ftp://anna:s3cret@ftp.example.org/ls-lR" << "~/.netrc"
                                         << "ftp://anna@ftp.example.org/ls-lR";
    QTest::newRow("https with a password") << "https://anna:s3cret@example.org/" << "~/.netrc"
                                           << "https://anna@example.org/";
    QTest::newRow("file") << "file:///etc/passwd" << "only http, https and ftp" << "file:///etc/passwd";
    QTest::newRow("scp") << "scp://host/file" << "only http, https and ftp" << "scp://host/file";
    QTest::newRow("no host") << "http:///path" << "not a valid address" << "";
    QTest::newRow("not an address") << "ls-lR.gz" << "not a valid address" << "";
    QTest::newRow("broken, with a password") << "ftp://anna:s3cret@ex ample.org/" << "not a valid address" << "";
}

void TestBodyCheck::address()
{
    QFETCH(QString, url);
    QFETCH(QString, refusal);
    QFETCH(QString, display);
    const FetchAddress address(url);
    QCOMPARE(address.isValid(), refusal.isEmpty());
    QVERIFY2(address.lastError().contains(refusal), qPrintable(address.lastError()));
    QVERIFY2(!address.lastError().contains(QLatin1String("s3cret")), qPrintable(address.lastError()));
    QVERIFY(!address.display().contains(QLatin1String("s3cret")));
    if (!display.isEmpty())
        QCOMPARE(address.display(), display);
    if (address.isValid())
        QCOMPARE(QString::fromLatin1(address.encoded()), url);
}

void TestBodyCheck::validatorsText_data()
{
    QTest::addColumn<QString>("etag");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<qint64>("size");

    QTest::newRow("http") << "\"65e6ed20-2a\"" << QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC) << qint64(42);
    QTest::newRow("weak etag with quotes and a backslash") << "W/\"a\\\"b\"" << QDateTime() << qint64(-1);
    QTest::newRow("ftp") << QString() << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC) << qint64(0);
    QTest::newRow("nothing") << QString() << QDateTime() << qint64(-1);
}

void TestBodyCheck::validatorsText()
{
    QFETCH(QString, etag);
    QFETCH(QDateTime, time);
    QFETCH(qint64, size);
    const Validators v{etag, time, size};
    QCOMPARE(Validators::fromText(v.toText()), v);
    QVERIFY(Validators::fromText(QStringLiteral("{not json")).isEmpty());
}

QTEST_GUILESS_MAIN(TestBodyCheck)
#include "tst_bodycheck.moc"
