// Listings and files fetched from a real FTP server (pyftpdlib), one that
// answers MDTM and one that does not, with the login from a netrc file.

#include "FetchFixtures.h"

#include "fetch/FileDownload.h"
#include "fetch/ListingFetch.h"
#include "tests/support/net/ScriptServer.h"

#include <QtTest>

#include <memory>

using namespace tarnwick::fetch;
using namespace tarnwick::fetch::testing;
using tarnwick::net::testing::ScriptServer;

namespace {
const QDateTime firstTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
// Later than firstTime and with seconds that are not zero, so a time cut to whole minutes would be
// noticed.
const QDateTime secondTime(QDate(2024, 3, 6), QTime(4, 44, 12), Qt::UTC);
// Searched for in error messages and in the server's log, so it must not occur there for some
// other reason.
const QString password = QStringLiteral("pw-never-shown");
} // namespace

class TestFtpFetch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void ftpListing_data();
    void ftpListing();
    void login_data();
    void login();
    void missingFile();
    void resumedDownload_data();
    void resumedDownload();

private:
    QString url(bool mdtm, const QString &path, const QString &user = QStringLiteral("anna")) const
    {
        const ScriptServer &s = mdtm ? *withMdtm_ : *withoutMdtm_;
        const QString login = user.isEmpty() ? QString() : user + u'@';
        return QStringLiteral("ftp://%1%2:%3%4").arg(login, QStringLiteral("127.0.0.1")).arg(s.port()).arg(path);
    }
    // Each fetch reads its login from the test's own netrc, so the one in the user's home plays no
    // part.
    FetchOptions options() const
    {
        FetchOptions o;
        o.netrcFile = netrc();
        o.stallSeconds = 10;
        return o;
    }
    QString root() const { return dir_.filePath(QStringLiteral("root")); }
    QString netrc() const { return dir_.filePath(QStringLiteral("netrc")); }
    // Counts the commands the server logged as received, over its whole life. Tests therefore take
    // the count beforehand and compare the difference.
    static qsizetype commands(ScriptServer &server, const QString &command)
    {
        return server.logText().count(QStringLiteral("<- ") + command);
    }

    // Comes first among the members so that it is destroyed last: both servers use the folder
    // under it.
    QTemporaryDir dir_;
    std::unique_ptr<ScriptServer> withMdtm_;
    std::unique_ptr<ScriptServer> withoutMdtm_;
    std::unique_ptr<QTemporaryDir> cica_;
};

void TestFtpFetch::initTestCase()
{
    reachLocalServersDirectly();
    const QString python = ScriptServer::debianPython();
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    // Importing the module is the test for it: Python exits with 0 only when the import works.
    if (python.isEmpty() || !probe.waitForFinished() || probe.exitCode() != 0)
        QSKIP("python3-pyftpdlib is not installed (scripts/setup installs it)");
    // Has to come before the servers are started, since both are given this folder as their root.
    QDir().mkpath(root());
    const QStringList args{QFINDTESTDATA("ftp_server.py"), QStringLiteral("--root"), root(),
                           QStringLiteral("--user"), QStringLiteral("anna"), QStringLiteral("--password"), password};
    withMdtm_ = std::make_unique<ScriptServer>(python, args);
    QVERIFY2(withMdtm_->isRunning(), qPrintable(withMdtm_->lastError()));
    // Same root, user and password as the other server; just MDTM is switched off. A file put
    // under root() can be fetched from both.
    withoutMdtm_ = std::make_unique<ScriptServer>(python, args + QStringList{QStringLiteral("--no-mdtm")});
    QVERIFY2(withoutMdtm_->isRunning(), qPrintable(withoutMdtm_->lastError()));
}

void TestFtpFetch::init()
{
    cica_ = std::make_unique<QTemporaryDir>();
    // Written anew for each row, because login() replaces it in some rows and it lies in the
    // folder kept for the whole run.
    QVERIFY(putFile(netrc(), "machine 127.0.0.1 login anna password " + password.toUtf8() + "\n"));
}

void TestFtpFetch::ftpListing_data()
{
    QTest::addColumn<bool>("mdtm");
    QTest::newRow("server with MDTM") << true;
    QTest::newRow("server without MDTM") << false;
}

void TestFtpFetch::ftpListing()
{
    QFETCH(bool, mdtm);
    ScriptServer &server = mdtm ? *withMdtm_ : *withoutMdtm_;
    // The servers share one folder, so each row has a file name of its own.
    const QString name = mdtm ? QStringLiteral("ls-lR") : QStringLiteral("old-ls-lR");
    QVERIFY(putFile(root() + u'/' + name, listing("1"), firstTime));
    const QString target = cica_->filePath(name);
    ListingFetch fetch(options());
    const qsizetype retrBefore = commands(server, QStringLiteral("RETR"));
    const qsizetype mdtmBefore = commands(server, QStringLiteral("MDTM"));

    const FetchResult first = fetch.fetch(url(mdtm, u'/' + name), target);
    QVERIFY2(first.outcome == FetchOutcome::Fetched, qPrintable(first.error));
    QCOMPARE(contents(target), listing("1"));
    // The size is known in both rows, the time in just the one where the server answers MDTM.
    QCOMPARE(first.validators.size, listing("1").size());
    QCOMPARE(first.validators.lastModified, mdtm ? firstTime : QDateTime());
    if (mdtm)
        QCOMPARE(QFileInfo(target).lastModified().toUTC(), firstTime);
    // The server's log reaches the test with some delay, so the count is waited for.
    QTRY_COMPARE(commands(server, QStringLiteral("RETR")), retrBefore + 1);

    // With MDTM and SIZE as before nothing is retrieved; without MDTM the
    // server cannot say, and the listing is fetched again.
    const FetchResult second = fetch.fetch(url(mdtm, u'/' + name), target, first.validators);
    QVERIFY2(second.succeeded(), qPrintable(second.error));
    QCOMPARE(second.outcome, mdtm ? FetchOutcome::Unchanged : FetchOutcome::Fetched);
    if (mdtm) {
        QCOMPARE(second.serverTime, firstTime);
        // The probe's MDTM and SIZE are logged after it; a RETR would follow them.
        QTRY_COMPARE(commands(server, QStringLiteral("MDTM")), mdtmBefore + 2);
        // Compares totals since the server started, not since this row. It holds as long as
        // whatever ran before on this server sent SIZE as often as MDTM.
        QTRY_COMPARE(commands(server, QStringLiteral("SIZE")), commands(server, QStringLiteral("MDTM")));
    }
    // With MDTM the count stays at the first fetch's one; without it the second fetch adds
    // another, making two.
    QTRY_COMPARE(commands(server, QStringLiteral("RETR")), retrBefore + (mdtm ? 1 : 2));

    // Same size, new time: a change all the same.
    QVERIFY(putFile(root() + u'/' + name, listing("2"), secondTime));
    // listing("1") and listing("2") are equally long, so the size alone would say "unchanged". The
    // new time from MDTM has to tip the balance; without MDTM the file is fetched again in any
    // case.
    const FetchResult third = fetch.fetch(url(mdtm, u'/' + name), target, second.validators);
    QVERIFY2(third.outcome == FetchOutcome::Fetched, qPrintable(third.error));
    QCOMPARE(contents(target), listing("2"));
    if (mdtm)
        QCOMPARE(QFileInfo(target).lastModified().toUTC(), secondTime);
}

void TestFtpFetch::login_data()
{
    // Empty keeps the netrc that init() wrote.
    QTest::addColumn<QByteArray>("netrcText");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("reason");
    // An empty reason marks a row that must succeed.
    QTest::newRow("login from the netrc") << QByteArray() << "" << QString();
    QTest::newRow("user in the address, password from the netrc") << QByteArray() << "anna" << QString();
    // The wrong password contains the real one, so a message quoting it would also be caught by
    // the check for the password.
    QTest::newRow("wrong password in the netrc")
        << QByteArray("machine 127.0.0.1 login anna password wrong-" + password.toUtf8() + "\n") << "anna"
        << "the FTP server refused the login";
    // The only entry is for another host, so the fetch has a user name but no password to go with
    // it.
    QTest::newRow("no netrc entry") << QByteArray("machine elsewhere.invalid login x password y\n") << "anna"
                                    << "the FTP server refused the login";
    // Refused even though the login is correct: an address with a password in it is turned down as
    // such.
    QTest::newRow("password in the address") << QByteArray() << "anna:" + password << "the address holds a password";
}

void TestFtpFetch::login()
{
    QFETCH(QByteArray, netrcText);
    QFETCH(QString, user);
    QFETCH(QString, reason);
    if (!netrcText.isEmpty())
        QVERIFY(putFile(netrc(), netrcText));
    QVERIFY(putFile(root() + QStringLiteral("/login-ls-lR"), listing(), firstTime));
    const QString target = cica_->filePath(QStringLiteral("ls-lR"));
    const FetchResult r = ListingFetch(options()).fetch(url(true, QStringLiteral("/login-ls-lR"), user), target);
    QCOMPARE(r.outcome, reason.isEmpty() ? FetchOutcome::Fetched : FetchOutcome::Failed);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    // Holds for each row, the failures above all: neither the message shown to the user nor the
    // server's log may contain the password.
    QVERIFY2(!r.error.contains(password), qPrintable(r.error));
    QVERIFY(!withMdtm_->logText().contains(password));
}

void TestFtpFetch::missingFile()
{
    const QString target = cica_->filePath(QStringLiteral("ls-lR"));
    // An earlier listing in place, to show that a failed fetch does not remove or empty it.
    QVERIFY(putFile(target, "old\n", firstTime));
    const QString address = url(true, QStringLiteral("/not-there"));
    const FetchResult r = ListingFetch(options()).fetch(address, target);
    QCOMPARE(r.outcome, FetchOutcome::Failed);
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not fetch %1: the server has no file there").arg(address)),
             qPrintable(r.error));
    QCOMPARE(contents(target), QByteArray("old\n"));
}

void TestFtpFetch::resumedDownload_data()
{
    QTest::addColumn<bool>("sameFile");
    QTest::newRow("part of this file") << true;
    QTest::newRow("part of an older version") << false;
}

void TestFtpFetch::resumedDownload()
{
    QFETCH(bool, sameFile);
    // 3000 listings, each with its own number as the mark, so a piece joined at the wrong place
    // changes the file.
    QByteArray file;
    for (int i = 0; i < 3000; ++i)
        file += listing(QByteArray::number(i));
    QVERIFY(putFile(root() + QStringLiteral("/games.lha"), file, secondTime));
    const QString target = cica_->filePath(QStringLiteral("games.lha"));
    // Rounded down; the byte count at which the transfer is meant to have broken off.
    const qsizetype had = file.size() / 3;
    // A broken-off transfer stamped its .part with the server's time of the file.
    QVERIFY(putFile(FileDownload::partPath(target), file.left(had), sameFile ? secondTime : firstTime));
    const qsizetype restBefore = commands(*withMdtm_, QStringLiteral("REST"));

    const FetchResult r = FileDownload(options()).download(url(true, QStringLiteral("/games.lha")), target);
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    // With the older time the bytes in the .part are thrown away and the count starts from 0.
    QCOMPARE(r.resumedFrom, sameFile ? had : 0);
    QCOMPARE(r.bytes, file.size());
    QCOMPARE(contents(target), file);
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), secondTime);
    QVERIFY(!QFileInfo::exists(FileDownload::partPath(target)));
    // Expected in both rows: the client asks to continue at the length of its .part even when that
    // turns out to belong to an older version.
    QTRY_VERIFY(withMdtm_->logText().contains(QStringLiteral("<- REST %1").arg(had)));
    // One REST and no more, so starting again from the beginning does not send another.
    QCOMPARE(commands(*withMdtm_, QStringLiteral("REST")), restBefore + 1);
}

QTEST_GUILESS_MAIN(TestFtpFetch)
#include "tst_ftpfetch.moc"
