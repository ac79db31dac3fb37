// Fetches against a server that misbehaves on purpose (a Python script):
// bodies cut short, a stall, a slow server cancelled from another thread,
// and two fetches of one file at once.

#include "FetchFixtures.h"

#include "fetch/FetchJob.h"
#include "fetch/FileDownload.h"
#include "fetch/ListingFetch.h"
#include "fetch/TargetLock.h"
#include "tests/support/net/ScriptServer.h"
#include "tests/support/net/SilentPort.h"

#include <QtTest>

#include <memory>

using namespace tarnwick::fetch;
using namespace tarnwick::fetch::testing;
using tarnwick::net::testing::ScriptServer;
using tarnwick::net::testing::SilentPort;

namespace {
// Differs from the times the server gives, so an untouched file can be told from one that was
// fetched or stamped anew.
const QDateTime oldTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
const QByteArray oldListing = "old listing\n";
// The whole body that the script sends for /listing and the two /etag paths, 50 bytes long. It
// must stay equal to what misbehaving_server.py sends, as the tests compare the fetched file with
// it byte for byte.
const QByteArray served = "-rw-r--r--   1 ftp ftp 1000 Sep 25 04:44 file.txt\n";
} // namespace

// Qt Test runs the private slots as tests in the order they are declared. initTestCase() runs once
// before them, init() before each test and each data row, and a slot ending in _data supplies the
// rows for its namesake.
class TestFetchFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void brokenTransfer_data();
    void brokenTransfer();
    void connectTimeout_data();
    void connectTimeout();
    void jobFetchesAListing();
    void unchangedSince_data();
    void unchangedSince();
    void cancelSlowListing();
    void secondFetchOfOneTargetIsTurnedAway();
    void lockOfAGoneProgramIsTakenOver();
    void otherProgramHoldsTheTarget();

private:
    QString url(const char *path) const
    {
        // %1 takes the port and %2 the path, so path has to begin with a slash. The port is asked
        // for on each call, which means server_ must exist by then.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->port()).arg(QLatin1String(path));
    }
    QString target() const { return cica_->filePath(QStringLiteral("ls-lR")); }

    // One server serves the whole run, so a test must not rely on it being fresh.
    std::unique_ptr<ScriptServer> server_;
    // Replaced in init() for each row. The folder that the previous row used is deleted along with
    // its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> cica_;
};

void TestFetchFaults::initTestCase()
{
    reachLocalServersDirectly();
    const QString python = ScriptServer::debianPython();
    // A skip in initTestCase() skips every test of the class, so none of them gets to use a null
    // server_.
    if (python.isEmpty())
        QSKIP("python3 is not installed (scripts/setup installs it)");
    server_ = std::make_unique<ScriptServer>(python, QStringList{QFINDTESTDATA("misbehaving_server.py")});
    QVERIFY2(server_->isRunning(), qPrintable(server_->lastError()));
}

void TestFetchFaults::unchangedSince_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("dated"); // the 200 had a Last-Modified
    QTest::newRow("ETag only: the time the listing was written") << "/etag-only" << false;
    QTest::newRow("Last-Modified of the 200, none on the 304") << "/etag-dated" << true;
}

// An unchanged listing always has a time to be unchanged since.
void TestFetchFaults::unchangedSince()
{
    QFETCH(QString, path);
    QFETCH(bool, dated);
    const QDateTime lastModified(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    const QDateTime written(QDate(2025, 6, 7), QTime(8, 9, 10), Qt::UTC);
    // init() has put an old listing here. It has to go, so that the file on disk is the one
    // belonging to the validators of the first fetch.
    QVERIFY(QFile::remove(target()));
    ListingFetch fetch;
    const FetchResult first = fetch.fetch(url(path.toLatin1().constData()), target());
    QVERIFY2(first.outcome == FetchOutcome::Fetched, qPrintable(first.error));
    QCOMPARE(first.validators.etag, QStringLiteral("\"v1\""));
    // Without a Last-Modified header the validators hold an invalid QDateTime, and two invalid
    // ones compare equal. A made-up time such as the moment of the fetch would fail here.
    QCOMPARE(first.validators.lastModified, dated ? lastModified : QDateTime());
    if (!dated) {
        // Its time is the fetch's; set to one the test knows.
        QFile f(target());
        // ReadWrite opens the file without truncating it, so only its modification time changes.
        // setFileTime() needs the file to be open.
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const FetchResult second = fetch.fetch(url(path.toLatin1().constData()), target(), first.validators);
    QVERIFY2(second.outcome == FetchOutcome::Unchanged, qPrintable(second.error));
    // The 304 carries no time in either row. The dated row gets back the time kept in the
    // validators, 2024-03-05 10:00; the other falls back to the modification time of the file on
    // disk, 2025-06-07 08:09:10 as set above.
    QCOMPARE(second.serverTime, dated ? lastModified : written);
    QCOMPARE(second.validators, first.validators);
    QCOMPARE(contents(target()), served);
}

void TestFetchFaults::init()
{
    cica_ = std::make_unique<QTemporaryDir>();
    // Each row starts with a listing of known text and time in place. The failure tests compare
    // against both to show that the target was not touched.
    QVERIFY(putFile(target(), oldListing, oldTime));
}

void TestFetchFaults::brokenTransfer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fewer bytes than announced") << "/short" << "the transfer ended early";
    QTest::newRow("chunked body without its end") << "/chunked" << "the transfer ended early";
    // The number in the reason comes from stallSeconds in brokenTransfer(); change both together.
    QTest::newRow("stall past the timeout") << "/stall" << "the server sent nothing for 2 seconds";
}

void TestFetchFaults::brokenTransfer()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    FetchOptions o;
    o.stallSeconds = 2;
    // The address is kept because the error message must quote it exactly as it was passed in.
    const QString address = url(qPrintable(path));
    const FetchResult r = ListingFetch(o).fetch(address, target());
    QCOMPARE(r.outcome, FetchOutcome::Failed);
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not fetch %1: %2").arg(address, reason)), qPrintable(r.error));
    QCOMPARE(contents(target()), oldListing);
    // The time is checked as well as the text, since writing the same bytes again would leave the
    // text equal but move the time.
    QCOMPARE(QFileInfo(target()).lastModified().toUTC(), oldTime);
    // Only ls-lR may be in the folder, so a temporary file or a lock left behind by the failed
    // fetch shows up here.
    QCOMPARE(leftovers(cica_->path(), {QStringLiteral("ls-lR")}), QStringList());
}

void TestFetchFaults::connectTimeout_data()
{
    QTest::addColumn<FetchJob::Kind>("kind");
    QTest::newRow("listing") << FetchJob::Kind::Listing;
    QTest::newRow("file of the list") << FetchJob::Kind::File;
}

void TestFetchFaults::connectTimeout()
{
    QFETCH(FetchJob::Kind, kind);
    // Has to stay alive until the fetch returns, as it holds the port that the address names.
    SilentPort silent;
    QVERIFY2(silent.isListening(), qPrintable(silent.lastError()));
    FetchOptions o;
    o.connectTimeoutSeconds = 1;
    const QString address = QStringLiteral("http://127.0.0.1:%1/ls-lR").arg(silent.port());
    // Both kinds go through their own class but must report a connection timeout in the same words
    // and leave the target alone.
    const FetchResult r = kind == FetchJob::Kind::Listing ? ListingFetch(o).fetch(address, target())
                                                          : FileDownload(o).download(address, target());
    QCOMPARE(r.outcome, FetchOutcome::Failed);
    // One second takes the singular, where brokenTransfer() expects "2 seconds". The whole message
    // is compared here, full stop included.
    QCOMPARE(r.error, QStringLiteral("Could not fetch %1: no connection within 1 second.").arg(address));
    QCOMPARE(contents(target()), oldListing);
    QCOMPARE(QFileInfo(target()).lastModified().toUTC(), oldTime);
}

void TestFetchFaults::jobFetchesAListing()
{
    FetchJob job({FetchJob::Kind::Listing, url("/listing"), target(), {}, {}});
    // The spy must be connected before start(), or a quick job could finish unseen.
    QSignalSpy finished(&job, &FetchJob::finished);
    job.start();
    // The macro runs the event loop while it waits, which lets the job's signals be delivered to
    // this thread. A plain sleep would not.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    const auto r = finished.first().at(0).value<FetchResult>();
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    const QDateTime sent(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC); // the script's Last-Modified
    QCOMPARE(r.serverTime, sent);
    // Counts the bytes of the body, 50 for this listing.
    QCOMPARE(r.bytes, served.size());
    QCOMPARE(contents(target()), served);
    QCOMPARE(QFileInfo(target()).lastModified().toUTC(), sent);
    QVERIFY(!job.isRunning());
}

void TestFetchFaults::cancelSlowListing()
{
    FetchJob job({FetchJob::Kind::Listing, url("/slow"), target(), {}, {}});
    QSignalSpy progress(&job, &FetchJob::progress);
    QSignalSpy finished(&job, &FetchJob::finished);
    job.start();
    QVERIFY(job.isRunning());
    // Waiting for the first bytes makes sure the cancel hits a transfer under way and not a
    // connection still being made.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() > 0, 10000);
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(10'000'000));
    QVERIFY(progress.last().at(2).toDouble() > 0);
    // Had the job already ended, the cancel below would prove nothing.
    QVERIFY(finished.isEmpty());

    job.cancel();
    // cancel() is not expected to have ended the job on return; the finished signal tells when it
    // has.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    const auto r = finished.first().at(0).value<FetchResult>();
    QCOMPARE(r.outcome, FetchOutcome::Cancelled);
    // The outcome must be the same whether it is read from the signal or from the job afterwards.
    QCOMPARE(job.result().outcome, FetchOutcome::Cancelled);
    QVERIFY(!job.isRunning());
    QCOMPARE(r.error, QStringLiteral("Fetching %1 was cancelled.").arg(url("/slow")));
    QCOMPARE(contents(target()), oldListing);
    QCOMPARE(QFileInfo(target()).lastModified().toUTC(), oldTime);
    QCOMPARE(leftovers(cica_->path(), {QStringLiteral("ls-lR")}), QStringList());
}

void TestFetchFaults::secondFetchOfOneTargetIsTurnedAway()
{
    FetchJob running({FetchJob::Kind::Listing, url("/slow"), target(), {}, {}});
    QSignalSpy progress(&running, &FetchJob::progress);
    QSignalSpy finished(&running, &FetchJob::finished);
    running.start();
    // Progress shows that the first fetch is running, and with that holds the lock on the target,
    // before the second one tries.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);

    // Only the start of the holder's description is built. It ends at "on ", and the check below
    // leaves open what follows.
    const QString holder = QStringLiteral("%1 (process %2 on ")
                               .arg(QCoreApplication::applicationName())
                               .arg(QCoreApplication::applicationPid());
    const FetchResult listing = ListingFetch().fetch(url("/listing"), target());
    QCOMPARE(listing.outcome, FetchOutcome::Busy);
    QVERIFY2(listing.error.startsWith(QDir::toNativeSeparators(target()) + " is being fetched by " + holder),
             qPrintable(listing.error));
    // A file download to the same path is turned away as well: the lock belongs to the target, not
    // to the kind of fetch.
    const FetchResult file = FileDownload().download(url("/listing"), target());
    QCOMPARE(file.outcome, FetchOutcome::Busy);
    QCOMPARE(contents(target()), oldListing);

    running.cancel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // The cancelled job has to have removed its lock by the time it reports finished, otherwise
    // the next fetch could still be refused.
    QVERIFY(!QFileInfo::exists(TargetLock::lockPath(target())));
    const FetchResult after = ListingFetch().fetch(url("/listing"), target());
    QVERIFY2(after.outcome == FetchOutcome::Fetched, qPrintable(after.error));
    QCOMPARE(contents(target()), served);
}

void TestFetchFaults::lockOfAGoneProgramIsTakenOver()
{
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    // Read while the process object still has it: QProcess gives 0 once the process has finished.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    // The lock is written by hand in its three lines: process id, program name, host name. With id
    // 4711 on host box it would read "4711", "tst_fetchfaults", "box". The host is this machine,
    // so the id refers to a process here, and that process has ended.
    QVERIFY(putFile(TargetLock::lockPath(target()),
                    QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
                        QSysInfo::machineHostName().toUtf8() + "\n"));
    const FetchResult r = ListingFetch().fetch(url("/listing"), target());
    QVERIFY2(r.outcome == FetchOutcome::Fetched, qPrintable(r.error));
    QCOMPARE(contents(target()), served);
}

void TestFetchFaults::otherProgramHoldsTheTarget()
{
    QProcess other;
    // Output and error output are merged so that readAll() below sees the word whichever of the
    // two it is written to.
    other.setProcessChannelMode(QProcess::MergedChannels);
    // FETCH_HOLDER is a macro that must expand to a string literal, the path of the helper
    // program; QStringLiteral accepts nothing else.
    other.start(QStringLiteral(FETCH_HOLDER), {url("/slow"), target()});
    QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
    QByteArray said;
    // The condition is evaluated again and again, and each time it appends what has newly arrived.
    // The word is therefore found even if it comes in two pieces, such as "fetch" and "ing".
    QTRY_VERIFY2_WITH_TIMEOUT((said += other.readAll()).contains("fetching"), said.constData(), 10000);

    const FetchResult busy = ListingFetch().fetch(url("/listing"), target());
    QCOMPARE(busy.outcome, FetchOutcome::Busy);
    QVERIFY2(busy.error.contains(QStringLiteral("is being fetched by fetch_holder (process %1 on ").arg(other.processId())),
             qPrintable(busy.error));
    QCOMPARE(contents(target()), oldListing);

    // Killed mid-fetch: its lock stays behind, stale, and the old listing as it was.
    other.kill();
    // Waits until the process is really gone, as its lock only counts as stale from then on.
    QVERIFY(other.waitForFinished());
    QVERIFY(QFileInfo::exists(TargetLock::lockPath(target())));
    QCOMPARE(contents(target()), oldListing);
    // No clean-up is done by hand: the fetch itself has to see that the holder is dead and take
    // the lock over.
    const FetchResult after = ListingFetch().fetch(url("/listing"), target());
    QVERIFY2(after.outcome == FetchOutcome::Fetched, qPrintable(after.error));
    QCOMPARE(contents(target()), served);
}

// Starts a QCoreApplication without a GUI. That is enough for the event loop the waits need and
// for applicationName() in the lock checks.
QTEST_GUILESS_MAIN(TestFetchFaults)
#include "tst_fetchfaults.moc"
