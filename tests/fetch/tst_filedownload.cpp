// Files of the download list fetched into a Downloads folder: resumed from
// a .part over HTTP (nginx honours Range), begun again when the .part does
// not fit, and kept for later when a transfer is cancelled or fails.

#include "FetchFixtures.h"

#include "fetch/FetchJob.h"
#include "fetch/FileDownload.h"
#include "tests/support/net/NginxTestServer.h"
#include "tests/support/net/ScriptServer.h"

#include <QtTest>

#include <memory>

using namespace tarnwick::fetch;
using namespace tarnwick::fetch::testing;
using tarnwick::net::testing::NginxTestServer;
using tarnwick::net::testing::ScriptServer;

namespace {
// Modification time of games.lha in the nginx folder, and also the time the script gives for
// /short, which failureKeepsThePart() relies on.
const QDateTime serverTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);

// Builds the same bytes on each call, so a test can call it again to compare. The numbers start 0,
// 7919, 5831, 3743 and do not repeat within the 5000, as 10007 is prime and larger than 5000. A
// resumed transfer joined at a wrong offset therefore gives a different file.
QByteArray archive()
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += QByteArray::number(i * 7919 % 10007) + ' ';
    return bytes;
}

// What the misbehaving server sends for a body of `size` bytes.
QByteArray scriptBody(int size)
{
    const QByteArray line = "-rw-r--r--   1 ftp ftp 1000 Sep 25 04:44 file.txt\n";
    // One repeat more than fits is made and the surplus cut off. For 1000 bytes the 50-byte line
    // is repeated 1000 / 50 + 1 = 21 times to 1050 bytes and cut to 1000; for 10 bytes one line is
    // cut to "-rw-r--r--". Any shorter body is thus a prefix of a longer one.
    return line.repeated(size / line.size() + 1).left(size);
}
} // namespace

class TestFileDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void resume_data();
    void resume();
    void serverIgnoringRangeStartsAgain();
    void failureKeepsThePart_data();
    void failureKeepsThePart();
    void cancelKeepsThePart();

private:
    QString scriptUrl(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(script_->port()).arg(QLatin1String(path));
    }
    QString root() const { return dir_.filePath(QStringLiteral("www")); }

    // Declared before the servers, so it is destroyed after them and the folder outlives the nginx
    // that serves from it.
    QTemporaryDir dir_;
    std::unique_ptr<NginxTestServer> nginx_;
    std::unique_ptr<ScriptServer> script_;
    std::unique_ptr<QTemporaryDir> downloads_;
};

void TestFileDownload::initTestCase()
{
    reachLocalServersDirectly();
    if (NginxTestServer::program().isEmpty())
        QSKIP("nginx is not installed (scripts/setup installs it)");
    // The file has to be there with its time set before the tests ask for it, since nginx takes
    // Last-Modified from the modification time.
    QVERIFY(putFile(root() + QStringLiteral("/games.lha"), archive(), serverTime));
    nginx_ = std::make_unique<NginxTestServer>(root());
    QVERIFY2(nginx_->isRunning(), qPrintable(nginx_->lastError()));
    script_ = std::make_unique<ScriptServer>(ScriptServer::debianPython(),
                                             QStringList{QFINDTESTDATA("misbehaving_server.py")});
    QVERIFY2(script_->isRunning(), qPrintable(script_->lastError()));
}

void TestFileDownload::init()
{
    // A fresh folder for each row: a .part left by one row would change how the next one starts.
    downloads_ = std::make_unique<QTemporaryDir>();
}

void TestFileDownload::resume_data()
{
    const QByteArray file = archive();
    // Rounded down, so the rest is computed as size minus third and not as two thirds.
    const qsizetype third = file.size() / 3;
    const QDateTime before = serverTime.addDays(-1);
    QTest::addColumn<QByteArray>("part");      // null: no .part
    QTest::addColumn<QDateTime>("partTime");   // a broken-off transfer stamps it with the server's time
    QTest::addColumn<QByteArray>("olderCopy"); // null: no older copy in place
    QTest::addColumn<qint64>("resumedFrom");
    QTest::addColumn<QStringList>("requests");

    // The start of an access log line: request, status and the number of body bytes sent.
    const QString full = QStringLiteral("GET /games.lha 200 %1").arg(file.size());
    QTest::newRow("no part") << QByteArray() << QDateTime() << QByteArray() << qint64(0) << QStringList{full};
    // The .part carries the server's time, so it counts as the same version. One request is
    // enough, answered 206 with just the missing bytes.
    QTest::newRow("a third there") << file.left(third) << serverTime << QByteArray() << qint64(third)
                                   << QStringList{QStringLiteral("GET /games.lha 206 %1").arg(file.size() - third)};
    QTest::newRow("older copy replaced") << QByteArray() << QDateTime() << QByteArray("older copy") << qint64(0)
                                         << QStringList{full};
    // The .part is a day older than the file, so the server answers 200 instead of 206 and the old
    // bytes are dropped. A second request then fetches the whole file. The first line is given
    // without a byte count, so any count is accepted for it.
    QTest::newRow("part of an older version") << file.left(third) << before << QByteArray() << qint64(0)
                                              << QStringList{QStringLiteral("GET /games.lha 200"), full};
    // Nothing is left to ask for: in a file of 10 bytes the last one is number 9, and a range
    // starting at 10 gets 416. The file is then fetched whole, even though the .part was in fact
    // complete.
    QTest::newRow("part as long as the file") << file << serverTime << QByteArray() << qint64(0)
                                              << QStringList{QStringLiteral("GET /games.lha 416"), full};
    QTest::newRow("part longer than the file") << file + "more" << serverTime << QByteArray() << qint64(0)
                                               << QStringList{QStringLiteral("GET /games.lha 416"), full};
}

void TestFileDownload::resume()
{
    QFETCH(QByteArray, part);
    QFETCH(QDateTime, partTime);
    QFETCH(QByteArray, olderCopy);
    QFETCH(qint64, resumedFrom);
    QFETCH(QStringList, requests);
    const QString target = downloads_->filePath(QStringLiteral("games.lha"));
    // Null, not empty, stands for "no file", as in the comments on the columns.
    if (!part.isNull())
        QVERIFY(putFile(FileDownload::partPath(target), part, partTime));
    if (!olderCopy.isNull())
        QVERIFY(putFile(target, olderCopy));
    // The log grows over the whole run, so its length is noted and just the lines added after it
    // are looked at.
    const qsizetype logged = nginx_->accessLog().size();

    const FetchResult r = FileDownload().download(nginx_->url(QStringLiteral("/games.lha")), target);
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    QCOMPARE(r.resumedFrom, resumedFrom);
    // The size of the finished file, not of what was transferred: a resumed row reports the full
    // size too.
    QCOMPARE(r.bytes, archive().size());
    QCOMPARE(contents(target), archive());
    // The target takes the server's time, not the time of the download.
    QCOMPARE(QFileInfo(target).lastModified().toUTC(), serverTime);
    QCOMPARE(leftovers(downloads_->path(), {QStringLiteral("games.lha")}), QStringList());
    // nginx writes its log line when a request ends, which may be after the client has returned,
    // hence the wait.
    const QStringList log = nginx_->awaitLog(logged, requests.size());
    QCOMPARE(log.size(), requests.size());
    // The sizes were compared first, so requests[i] exists. The space added to each expected start
    // keeps a count such as 12 from matching 123.
    for (qsizetype i = 0; i < log.size(); ++i)
        QVERIFY2(log[i].startsWith(requests[i] + u' '), qPrintable(log[i]));
}

void TestFileDownload::serverIgnoringRangeStartsAgain()
{
    const QString target = downloads_->filePath(QStringLiteral("norange"));
    // The .part is a true beginning of the body, so it alone gives no reason to start again. The
    // whole 4000 bytes come all the same; appended to the 1000 they would make 5000, which the
    // comparison below would catch.
    QVERIFY(putFile(FileDownload::partPath(target), scriptBody(1000)));
    const FetchResult r = FileDownload().download(scriptUrl("/norange"), target);
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    QCOMPARE(r.resumedFrom, 0);
    QCOMPARE(contents(target), scriptBody(4000));
    QVERIFY(!QFileInfo::exists(FileDownload::partPath(target)));
}

void TestFileDownload::failureKeepsThePart_data()
{
    QTest::addColumn<bool>("script");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // The path goes to nginx when script is false, and to the misbehaving server when it is true.
    QTest::newRow("404") << false << "/gone.lha" << "the server answered 404";
    QTest::newRow("cut short") << true << "/short" << "the transfer ended early";
}

void TestFileDownload::failureKeepsThePart()
{
    QFETCH(bool, script);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const QString target = downloads_->filePath(QStringLiteral("file"));
    // The first 10 bytes of the script's body, so the .part still begins with them whether the
    // transfer adds to it or starts it anew.
    const QByteArray part = scriptBody(10);
    QVERIFY(putFile(FileDownload::partPath(target), part));
    const QString url = script ? scriptUrl(qPrintable(path)) : nginx_->url(path);
    const FetchResult r = FileDownload().download(url, target);
    QCOMPARE(r.outcome, FetchOutcome::Failed);
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not fetch %1: %2").arg(url, reason)), qPrintable(r.error));
    // A broken transfer must not leave anything under the final name, where it would pass for a
    // complete file.
    QVERIFY(!QFileInfo::exists(target));
    // What did arrive stays for the next try, stamped with the server's time when it gave one.
    QVERIFY(contents(FileDownload::partPath(target)).startsWith(part));
    // Only /short gives a time for the file; the 404 has none to stamp the .part with.
    if (script)
        QCOMPARE(QFileInfo(FileDownload::partPath(target)).lastModified().toUTC(), serverTime);
}

void TestFileDownload::cancelKeepsThePart()
{
    const QString target = downloads_->filePath(QStringLiteral("slow"));
    FetchJob job({FetchJob::Kind::File, scriptUrl("/slow"), target, {}, {}});
    QSignalSpy progress(&job, &FetchJob::progress);
    QSignalSpy finished(&job, &FetchJob::finished);
    job.start();
    // Waits for at least 5000 bytes, so that the .part checked below is sure to hold something.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() >= 5000, 10000);
    job.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(job.result().outcome, FetchOutcome::Cancelled);
    QVERIFY(!QFileInfo::exists(target));
    const QByteArray part = contents(FileDownload::partPath(target));
    QVERIFY(part.size() >= 5000);
    // The length depends on when the cancel took hold, so the expected text is cut to it. Equality
    // shows that the bytes kept are an unbroken beginning of the body, fit to be resumed from.
    QCOMPARE(part, scriptBody(int(part.size())));
}

QTEST_GUILESS_MAIN(TestFileDownload)
#include "tst_filedownload.moc"
