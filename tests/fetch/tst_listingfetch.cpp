// Listings fetched from a real nginx over HTTP and HTTPS: first, unchanged
// and changed fetches, and every answer that must leave the old file alone.

#include "FetchFixtures.h"

#include "fetch/ListingFetch.h"
#include "tests/support/net/NginxTestServer.h"
#include "tests/support/net/TestCertificates.h"

#include <QtTest>

#include <memory>

using namespace tarnwick::fetch;
using namespace tarnwick::fetch::testing;
using tarnwick::net::testing::NginxTestServer;
using tarnwick::net::testing::TestCertificates;
using Port = NginxTestServer::Port;

namespace {
const QDateTime firstTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
const QDateTime secondTime(QDate(2024, 3, 6), QTime(4, 44, 12), Qt::UTC);
// The time of the file in place before a fetch that must fail. It matches neither time used on the
// server.
const QDateTime oldTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
} // namespace

class TestListingFetch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void fetchUnchangedChanged_data();
    void fetchUnchangedChanged();
    void missingTargetIsFetchedAgain();
    void largeListingArrivesWhole();
    void redirectFollowed();
    void refused_data();
    void refused();
    void badCertificate_data();
    void badCertificate();
    void proxyFromTheEnvironment();

private:
    FetchOptions options() const;
    QString root() const { return dir_.filePath(QStringLiteral("www")); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // server goes before the certificates it holds a plain pointer to, and both go before the
    // folder they use.
    QTemporaryDir dir_;
    std::unique_ptr<TestCertificates> certificates_;
    std::unique_ptr<NginxTestServer> server_;
    std::unique_ptr<QTemporaryDir> cica_;
};

void TestListingFetch::initTestCase()
{
    reachLocalServersDirectly();
    // Skips the whole class, so no test runs with a null server_.
    if (NginxTestServer::program().isEmpty())
        QSKIP("nginx is not installed (scripts/setup installs it)");
    certificates_ = std::make_unique<TestCertificates>(dir_.filePath(QStringLiteral("tls")));
    QVERIFY2(certificates_->isValid(), qPrintable(certificates_->lastError()));
    QDir().mkpath(root());
    // Takes the certificates as a plain pointer and does not own them; certificates_ must not be
    // replaced while the server lives.
    server_ = std::make_unique<NginxTestServer>(root(), certificates_.get());
    QVERIFY2(server_->isRunning(), qPrintable(server_->lastError()));
}

void TestListingFetch::init()
{
    cica_ = std::make_unique<QTemporaryDir>();
}

// Makes the test's own CA trusted, without which the HTTPS rows would all be refused. Needs the
// certificates from initTestCase().
FetchOptions TestListingFetch::options() const
{
    FetchOptions o;
    o.caFile = certificates_->caFile();
    o.connectTimeoutSeconds = 10;
    o.stallSeconds = 10;
    return o;
}

void TestListingFetch::fetchUnchangedChanged_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Port>("port");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("http") << "ls-lR" << Port::Http << false;
    QTest::newRow("https") << "secure-ls-lR" << Port::Https << false;
    QTest::newRow("gzip over https") << "ls-lR.gz" << Port::Https << true;
    // The subfolder exists neither on the server nor in the target folder. The fetch has to make
    // the second one itself.
    QTest::newRow("into a folder not made yet") << "taygeta/ls-lR" << Port::Http << false;
}

void TestListingFetch::fetchUnchangedChanged()
{
    QFETCH(QString, name);
    QFETCH(Port, port);
    QFETCH(bool, gzip);
    // What the server holds for a given mark, compressed in the gzip row. The target must equal it
    // exactly, so a .gz stays compressed on disk.
    const auto body = [gzip](const QByteArray &mark) { return gzip ? gzipped(listing(mark)) : listing(mark); };
    QVERIFY(putFile(root() + u'/' + name, body("1"), firstTime));
    const QString url = server_->url(u'/' + name, port);
    const QString target = cica_->filePath(name);
    ListingFetch fetch(options());
    // Log lines from earlier rows are skipped by counting from here.
    const qsizetype logged = server_->accessLog().size();

    const FetchResult first = fetch.fetch(url, target);
    QVERIFY2(first.outcome == FetchOutcome::Fetched, qPrintable(first.error));
    QCOMPARE(contents(target), body("1"));
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), firstTime);
    QCOMPARE(first.serverTime, firstTime);
    QCOMPARE(first.validators.lastModified, firstTime);
    QVERIFY(!first.validators.etag.isEmpty());
    // In the gzip row this is the compressed size, as transferred.
    QCOMPARE(first.bytes, body("1").size());
    const QString folder = QFileInfo(target).absolutePath();
    const QString fileName = QFileInfo(target).fileName();
    QCOMPARE(leftovers(folder, {fileName}), QStringList());
    const QStringList firstLog = server_->awaitLog(logged, 1);
    QCOMPARE(firstLog.size(), 1);
    // Just the start is compared, up to the status; the byte count after it differs from row to
    // row.
    QVERIFY2(firstLog[0].startsWith(QStringLiteral("GET /%1 200 ").arg(name)), qPrintable(firstLog[0]));
    QVERIFY2(firstLog[0].contains(QLatin1String("\"Tarnwick/")), qPrintable(firstLog[0]));

    // Unchanged: the server answers 304 and sends no body.
    const FetchResult second = fetch.fetch(url, target, first.validators);
    QVERIFY2(second.outcome == FetchOutcome::Unchanged, qPrintable(second.error));
    QCOMPARE(second.serverTime, firstTime);
    QCOMPARE(second.validators, first.validators);
    // The whole line is compared: status 304, 0 bytes of body, and the user agent in quotes.
    // logged + 1 steps over the line of the first fetch.
    QCOMPARE(server_->awaitLog(logged + 1, 1), QStringList{QStringLiteral("GET /%1 304 0 \"%2\"").arg(name, userAgent())});
    QCOMPARE(contents(target), body("1"));
    // An unchanged listing keeps the server's time; the check itself must not stamp the file.
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), firstTime);
    QCOMPARE(leftovers(folder, {fileName}), QStringList());

    // Changed on the server: fetched again, with the new time and validators.
    QVERIFY(putFile(root() + u'/' + name, body("22"), secondTime));
    // The validators come from the 304 answer, which shows that those returned with Unchanged are
    // good for the next fetch.
    const FetchResult third = fetch.fetch(url, target, second.validators);
    QVERIFY2(third.outcome == FetchOutcome::Fetched, qPrintable(third.error));
    QCOMPARE(contents(target), body("22"));
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), secondTime);
    QCOMPARE(third.validators.lastModified, secondTime);
    // nginx makes its ETag from the time and size of the file. Both have changed: "22" makes the
    // listing longer than "1" did.
    QVERIFY(third.validators.etag != first.validators.etag);
}

void TestListingFetch::missingTargetIsFetchedAgain()
{
    QVERIFY(putFile(root() + QStringLiteral("/again"), listing(), firstTime));
    const QString target = cica_->filePath(QStringLiteral("again"));
    ListingFetch fetch(options());
    const FetchResult first = fetch.fetch(server_->url(QStringLiteral("/again")), target);
    QVERIFY2(first.outcome == FetchOutcome::Fetched, qPrintable(first.error));
    QVERIFY(QFile::remove(target));
    // The user removed the file: the kept validators must not make it "unchanged".
    const FetchResult second = fetch.fetch(server_->url(QStringLiteral("/again")), target, first.validators);
    // Unchanged would be a wrong answer here, leaving the user with no file at all.
    QVERIFY2(second.outcome == FetchOutcome::Fetched, qPrintable(second.error));
    QCOMPARE(contents(target), listing());
}

// Larger than a few of the steps in which its writes go to the disk while it arrives.
void TestListingFetch::largeListingArrivesWhole()
{
    QByteArray big;
    // Adds numbered lines until 9,500,000 bytes are reached, roughly 180,000 of them. i * 7919
    // fits an int up to i = 271,181, so a much larger listing would need a wider type.
    for (int i = 0; big.size() < 9'500'000; ++i)
        big += "-rw-r--r--   1 ftp ftp " + QByteArray::number(i * 7919 % 100003) + " Sep 25 04:44 f" +
               QByteArray::number(i) + ".zip\n";
    QVERIFY(putFile(root() + QStringLiteral("/big-ls-lR"), big, firstTime));
    const QString target = cica_->filePath(QStringLiteral("ls-lR"));
    // A file is already in place, so the large listing has to replace it and not just create one.
    QVERIFY(putFile(target, "old listing\n", oldTime));
    const FetchResult r = ListingFetch(options()).fetch(server_->url(QStringLiteral("/big-ls-lR")), target);
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    QCOMPARE(r.bytes, big.size());
    QVERIFY(contents(target) == big);
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), firstTime);
    QCOMPARE(leftovers(cica_->path(), {QStringLiteral("ls-lR")}), QStringList());
}

void TestListingFetch::redirectFollowed()
{
    QVERIFY(putFile(root() + QStringLiteral("/moved-ls-lR"), listing(), firstTime));
    const QString target = cica_->filePath(QStringLiteral("ls-lR"));
    // Both requests of the redirect are read from the log starting here.
    const qsizetype logged = server_->accessLog().size();
    const FetchResult r = ListingFetch(options()).fetch(server_->url(QStringLiteral("/moved/moved-ls-lR")), target);
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    QCOMPARE(contents(target), listing());
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), firstTime);
    // Two lines are expected: the 301 for the address asked for, then the 200 for the one it
    // points to, in that order.
    const QStringList log = server_->awaitLog(logged, 2);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].startsWith(QLatin1String("GET /moved/moved-ls-lR 301 ")), qPrintable(log[0]));
    QVERIFY2(log[1].startsWith(QLatin1String("GET /moved-ls-lR 200 ")), qPrintable(log[1]));
}

void TestListingFetch::refused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("served"); // written at path in the server's folder, unless empty
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");

    const QByteArray gz = gzipped(listing());
    QByteArray damaged = gz;
    // An exclusive or with a value other than zero is sure to change the byte. It lies behind the
    // fixed 10-byte gzip header, so the data still looks like gzip at its start and the damage
    // shows only on unpacking.
    damaged[20] = char(damaged[20] ^ 0x5a);
    const QByteArray html = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head></html>\n";
    QTest::newRow("404") << "/nothing-here" << QByteArray() << "ls-lR" << "the server answered 404 Not Found";
    QTest::newRow("500") << "/broken" << QByteArray() << "ls-lR" << "the server answered 500 Internal Server Error";
    QTest::newRow("redirect loop") << "/loop" << QByteArray() << "ls-lR" << "redirected more than 10 times";
    // The first address is plain http and allowed. The rule about schemes must hold for the target
    // of a redirect too.
    QTest::newRow("redirect to a file") << "/to-file" << QByteArray() << "ls-lR"
                                        << "only http, https and ftp addresses can be fetched";
    // Caught by its content.
    QTest::newRow("HTML page") << "/page/ls-lR" << html << "ls-lR" << "HTML page, not a listing";
    // The body is a good listing, so here it is the content type alone that gets it refused.
    QTest::newRow("sent as text/html") << "/typed/ls-lR" << listing() << "ls-lR" << "HTML page (text/html)";
    // Reported as an HTML page and not as damaged gzip, which tells the user more. Plain text
    // under a .gz name, further down, is reported as damaged.
    QTest::newRow("HTML page for a gzip listing") << "/page/ls-lR.gz" << html << "ls-lR.gz" << "HTML page";
    QTest::newRow("damaged gzip") << "/damaged.gz" << damaged << "ls-lR.gz" << "gzip data is damaged";
    // A gzip file ends with 8 bytes of checksum and length. Cutting 10 removes these and the last
    // 2 bytes of compressed data.
    QTest::newRow("gzip cut short") << "/cut.gz" << gz.left(gz.size() - 10) << "ls-lR.gz" << "gzip data ends early";
    QTest::newRow("plain text for a gzip listing") << "/plain.gz" << listing() << "ls-lR.gz" << "damaged";
    // QByteArray("") is empty but not null, so an empty file is written and served. The
    // QByteArray() of the rows above is null and writes nothing.
    QTest::newRow("empty") << "/empty" << QByteArray("") << "ls-lR" << "the listing is empty";
}

void TestListingFetch::refused()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, served);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    // Tests for null, not for empty, or the row "empty" would get a 404 instead of an empty body.
    if (!served.isNull())
        QVERIFY(putFile(root() + path, served, firstTime));
    const QString file = cica_->filePath(target);
    // The old file fits the name of the target, so a .gz target holds real gzip data before the
    // fetch.
    const QByteArray old = target.endsWith(QLatin1String(".gz")) ? gzipped("old listing\n") : "old listing\n";
    QVERIFY(putFile(file, old, oldTime));
    const QString url = server_->url(path);

    ListingFetch fetch(options());
    // Validators as an earlier fetch would have left them; 12 is the length of "old listing" with
    // its line end. They make the request conditional, as it is in daily use.
    const FetchResult r = fetch.fetch(url, file, {QStringLiteral("\"old\""), oldTime, 12});
    QCOMPARE(r.outcome, FetchOutcome::Failed);
    // The message begins with the address and holds the reason somewhere after it, so the wording
    // around the reason stays open.
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not fetch %1: ").arg(url)) && r.error.contains(reason),
             qPrintable(r.error));
    QCOMPARE(fetch.lastError(), r.error);
    QCOMPARE(contents(file), old);
    QCOMPARE(QFileInfo(file).lastModified().toUTC(), oldTime);
    // The refused body was received before it was judged in several rows, so this also checks that
    // it was removed again.
    QCOMPARE(leftovers(cica_->path(), {target}), QStringList());
}

void TestListingFetch::badCertificate_data()
{
    QTest::addColumn<Port>("port");
    QTest::addColumn<bool>("trustTestCa");
    // The test CA is trusted in this row and the next, so trusting it must not be enough to let
    // these certificates pass.
    QTest::newRow("certificate for another name") << Port::WrongName << true;
    QTest::newRow("self-signed certificate") << Port::SelfSigned << true;
    // The same port is accepted in fetchUnchangedChanged(); the one difference is that the test CA
    // is not trusted.
    QTest::newRow("signed by a CA not trusted") << Port::Https << false;
}

void TestListingFetch::badCertificate()
{
    QFETCH(Port, port);
    QFETCH(bool, trustTestCa);
    QVERIFY(putFile(root() + QStringLiteral("/tls-ls-lR"), listing(), firstTime));
    const QString file = cica_->filePath(QStringLiteral("ls-lR"));
    QVERIFY(putFile(file, "old listing\n", oldTime));
    // A copy, so clearing caFile affects this row alone.
    FetchOptions o = options();
    if (!trustTestCa)
        o.caFile.clear();
    const QString url = server_->url(QStringLiteral("/tls-ls-lR"), port);
    const qsizetype logged = server_->accessLog().size();

    const FetchResult r = ListingFetch(o).fetch(url, file);
    QCOMPARE(r.outcome, FetchOutcome::Failed);
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not fetch %1: the server's certificate was not accepted").arg(url)),
             qPrintable(r.error));
    QCOMPARE(contents(file), QByteArray("old listing\n"));
    // The connection has to break off during the TLS handshake, before any request is sent, so
    // nothing is logged.
    QCOMPARE(server_->accessLog().mid(logged), QStringList());
}

void TestListingFetch::proxyFromTheEnvironment()
{
    // nginx answers a proxy's request for any host from its own folder.
    QVERIFY(putFile(root() + QStringLiteral("/proxied-ls-lR"), listing(), firstTime));
    // The server's bare address, without a path, serves as the proxy address.
    const QByteArray proxy = server_->url(QString()).toLatin1();
    const qsizetype logged = server_->accessLog().size();
    qputenv("http_proxy", proxy);
    // Names ending in .invalid are reserved and never resolve, so the fetch can succeed only by
    // way of the proxy.
    const FetchResult r = ListingFetch(options()).fetch(QStringLiteral("http://archive.invalid/proxied-ls-lR"),
                                                        cica_->filePath(QStringLiteral("ls-lR")));
    // Comes before the checks, because a failing QVERIFY2 returns from the function at once and
    // would leave the variable set for whatever runs later in this process.
    qunsetenv("http_proxy");
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    QCOMPARE(contents(cica_->filePath(QStringLiteral("ls-lR"))), listing());
    const QStringList log = server_->awaitLog(logged, 1);
    QCOMPARE(log.size(), 1);
    // Shows that the request arrived at this nginx and was answered from its folder, whatever host
    // the address named.
    QVERIFY2(log[0].startsWith(QLatin1String("GET /proxied-ls-lR 200 ")), qPrintable(log[0]));
}

QTEST_GUILESS_MAIN(TestListingFetch)
#include "tst_listingfetch.moc"
