// Fetch Listing through the real menu, from an nginx of the test's own: the
// listing lands where the source's import reads it and the real import fills
// the catalogue; the next fetch finds it unchanged and imports nothing.
#include "MenuDriving.h"

#include "catalogue/TransferLog.h"
#include "menu/ListingFetchCommand.h"
#include "menu/TransferLogDownload.h"
#include "tests/support/net/NginxTestServer.h"

#include <QAction>
#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>

using namespace e2e;
using tarnwick::net::testing::NginxTestServer;

namespace {
// Whole seconds in UTC, since an HTTP date carries nothing finer. servedTimeText is the same
// moment as the server sends it in Last-Modified, so the two must be changed together.
const QDateTime servedTime(QDate(1996, 1, 15), QTime(12, 0), QTimeZone::utc());
const QString servedTimeText = QStringLiteral("Mon, 15 Jan 1996 12:00:00 GMT");

// Opening for writing truncates, so empty bytes empty an existing file. The flush comes before the
// time is set: bytes still in the buffer would be written at close and move the modification time
// again.
bool putFile(const QString &path, const QByteArray &bytes, const QDateTime &time)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    return f.setFileTime(time, QFileDevice::FileModificationTime);
}
} // namespace

// Each test builds its own Site and server, so neither depends on what the other left; they share
// only the environment set in initTestCase.
class E2eFetchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fetchImportsThenFindsItUnchanged();
    void downloadAllFromTheMenu();
};

void E2eFetchTest::initTestCase()
{
    TARNWICK_REQUIRE_BACKEND();
    // Requests to the loopback server must not go to a proxy named in the environment. Both
    // spellings are set because programs differ in which one they read.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    // A skip in initTestCase skips every test of the class.
    if (NginxTestServer::program().isEmpty())
        QSKIP("nginx is not installed (scripts/setup installs it)");
}

void E2eFetchTest::fetchImportsThenFindsItUnchanged()
{
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    // The server has the delivered listing; the index file in :cica: is
    // emptied, so that rows can only come from what was fetched.
    const QString index = site.config.aliases.cica() + QStringLiteral("/cicaindx.txt");
    const QByteArray listing = readAll(index);
    // An empty listing would equal the emptied index file, and the comparison after the fetch
    // would then prove nothing.
    QVERIFY(listing.size() > 100);
    const QString www = site.dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(www));
    QVERIFY(putFile(www + QStringLiteral("/cicaindx.txt"), listing, servedTime));
    QVERIFY(putFile(index, QByteArray(), servedTime.addYears(-1)));
    NginxTestServer server(www);
    QVERIFY2(server.isRunning(), qPrintable(server.lastError()));
    const QString address = server.url(QStringLiteral("/cicaindx.txt"));
    {
        // The store lives only in this block, so it is closed again before the menu is built.
        const std::unique_ptr<CatalogueStore> store = openCatalogue(site.config.aliases);
        QVERIFY2(store->setListingAddress(cicaName, address), qPrintable(store->lastError()));
    }

    ShownMenu shown(site.rt, site.config);
    QVERIFY(shown.exposed());
    MenuForm &menu = shown.menu;
    chooseSource(menu, 1);
    // Created before the first fetch so that no signal is missed; both fetches below wait on it.
    QSignalSpy idle(&menu.listingFetch(), &ListingFetchCommand::idle);
    auto *fetchAction = menu.findChild<QAction *>(QStringLiteral("fetchListingAction"));
    QVERIFY(fetchAction);
    QCOMPARE(fetchAction->text(), QStringLiteral("Fetch Listing"));
    QCOMPARE(fetchAction->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));

    // Fetched, from the window's key: the progress window shows, not modal, and the import runs to its success box.
    site.scripted.dialogs.expectQuestion(importQuestionTitle, importQuestion(site, menu), true);
    site.scripted.dialogs.expectInformation(QStringLiteral("Import"), importSuccess());
    // Counted before the key is pressed, so that awaitLog looks only at the requests this fetch
    // makes.
    qsizetype logged = server.accessLog().size();
    QTest::keyClick(&menu, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    // These checks come before the wait below, whose event loop lets the fetch finish and the
    // window close.
    QVERIFY(menu.listingFetch().isRunning());
    QWidget *progress = menu.fetchWindow();
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Fetch Listing"));
    QVERIFY(!progress->isModal());
    QVERIFY(idle.wait(60000));
    site.scripted.dialogs.verifyDone();
    QVERIFY(!progress->isVisible());
    QCOMPARE(readAll(index), listing);
    QCOMPARE(site.rowCounts(), QStringList({"CICA/Windows: 6/27/27"}));
    QStringList log = server.awaitLog(logged, 1);
    QCOMPARE(log.size(), 1);
    // For a listing of 1500 bytes the line must start with "GET /cicaindx.txt 200 1500 ". The
    // closing space keeps 15001 from matching too.
    QVERIFY2(log[0].startsWith(QStringLiteral("GET /cicaindx.txt 200 %1 ").arg(listing.size())), qPrintable(log[0]));
    {
        const std::unique_ptr<CatalogueStore> store = openCatalogue(site.config.aliases);
        const Lookup<SourceExtras> extras = store->sourceExtras(cicaName);
        QVERIFY2(extras, qPrintable(store->lastError()));
        QCOMPARE(extras->listingAddress, address);
        // The server makes up the ETag, so only its presence is checked; the date is known from
        // the file's time.
        QVERIFY(!extras->validators.etag.isEmpty());
        QCOMPARE(extras->validators.lastModified, servedTimeText);
        QCOMPARE(extras->validators.ftpSize, -1);
        // The other sources have nothing stored.
        QVERIFY(!store->sourceExtras(simtelName));
    }

    // Unchanged, from the Catalogue menu: nothing comes over the wire, no import.
    logged = server.accessLog().size();
    fetchAction->trigger();
    // wait() wants a further signal: the one counted for the first fetch does not satisfy it.
    QVERIFY(idle.wait(60000));
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.rt.status.text(),
             QStringLiteral("CICA/Windows: the listing is unchanged since ") + servedTimeText);
    log = server.awaitLog(logged, 1);
    QCOMPARE(log.size(), 1);
    // Status 304 with 0 body bytes: the server compared the validators stored by the first fetch
    // and sent no listing.
    QVERIFY2(log[0].startsWith(QStringLiteral("GET /cicaindx.txt 304 0 ")), qPrintable(log[0]));
    QCOMPARE(site.rowCounts(), QStringList({"CICA/Windows: 6/27/27"}));
}

// The menu's key fetches what the browser put on the transfer log.
void E2eFetchTest::downloadAllFromTheMenu()
{
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    const QString www = site.dir.filePath(QStringLiteral("www"));
    QVERIFY(QDir().mkpath(www + QStringLiteral("/pub")));
    QVERIFY(putFile(www + QStringLiteral("/pub/tool.zip"), "a tool", servedTime));
    NginxTestServer server(www);
    QVERIFY2(server.isRunning(), qPrintable(server.lastError()));
    {
        // The log object is gone before the menu starts, leaving the entry in the file for the
        // menu to read.
        TransferLog log(site.config.aliases.transferLogFile());
        QVERIFY(log.open());
        // The mirror's address, /pub and tool.zip together lead to www/pub/tool.zip, the file put
        // there above.
        QVERIFY(log.append(QStringLiteral("/pub"), QStringLiteral("tool.zip"), QStringLiteral("A tool"),
                           {QStringLiteral("Mirror"), server.url(QString())}));
    }
    const QString downloads = site.dir.filePath(QStringLiteral("Downloads"));
    site.scripted.dialogs.downloads = downloads;

    ShownMenu shown(site.rt, site.config);
    QVERIFY(shown.exposed());
    MenuForm &menu = shown.menu;
    auto *action = menu.findChild<QAction *>(QStringLiteral("downloadAllAction"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Download All on the Transfer Log"));
    QSignalSpy all(&menu.transferLogDownload().downloader(), &FileDownloader::allFinished);
    QTest::keyClick(&menu, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // A small file from the loopback may be finished before keyClick returns. The count is looked
    // at first, because wait() would then sit out its 30 seconds for a second signal and fail.
    QVERIFY(all.count() == 1 || all.wait(30000));
    site.scripted.dialogs.verifyDone();
    QCOMPARE(all.front(), QVariantList({1, 1}));
    QCOMPARE(readAll(downloads + QStringLiteral("/tool.zip")), QByteArray("a tool"));
    QCOMPARE(site.rt.status.text(), QStringLiteral("Downloaded 1 of 1 files to ") + downloads);
}

TARNWICK_TEST_ON_EACH_BACKEND(E2eFetchTest, QApplication)
#include "tst_e2e_fetch.moc"
