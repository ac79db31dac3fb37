// The browser's Download command: the address it makes of a file, the name
// it saves it under, and files fetched from test servers of the test's own
// (nginx, an FTP server, a slow HTTP server) into a temporary Downloads folder.
#include "BrowserFormFixture.h"
#include "browser/DownloadAddress.h"
#include "browser/FileDownloader.h"
#include "browser/FileListModel.h"
#include "fetch/FetchAddress.h"
#include "fetch/FileDownload.h"
#include "tests/support/net/NginxTestServer.h"
#include "tests/support/net/ScriptServer.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableView>

using namespace tarnwick;
using namespace tarnwick::testing;
using tarnwick::net::testing::NginxTestServer;
using tarnwick::net::testing::ScriptServer;

namespace {

bool putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

class BrowserDownloadTest : public BrowserFormTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void addressOfAFile_data();
    void addressOfAFile();
    void savedName_data();
    void savedName();
    void downloadIntoTheDownloadsFolder_data();
    void downloadIntoTheDownloadsFolder();
    void missingFileStopBox();
    void refusedBeforeFetching_data();
    void refusedBeforeFetching();
    void cancelLeavesNoFinishedFile();

private:
    // The browser on one file, its Downloads folder a temporary one.
    std::unique_ptr<BrowserForm> browserOn(const QString &address, const QString &path, const QString &name);
    QString downloads() const { return fx_->dir.filePath(QStringLiteral("home/Downloads")); }
    QString served() const { return root_.filePath(QStringLiteral("served")); }
    QString withPorts(QString text) const;

    QTemporaryDir root_;
    std::unique_ptr<NginxTestServer> nginx_;
    std::unique_ptr<ScriptServer> ftp_;
    std::unique_ptr<ScriptServer> slow_;
};

void BrowserDownloadTest::initTestCase()
{
    // The test servers are reached directly whatever proxy the machine sets.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    QVERIFY(root_.isValid());
    QDir().mkpath(served());
    if (NginxTestServer::program().isEmpty())
        return; // the tests that fetch say so
    nginx_ = std::make_unique<NginxTestServer>(served());
    QVERIFY2(nginx_->isRunning(), qPrintable(nginx_->lastError()));
    const QString python = ScriptServer::debianPython();
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
    if (!python.isEmpty() && probe.waitForFinished() && probe.exitCode() == 0) {
        ftp_ = std::make_unique<ScriptServer>(
            python, QStringList{QFINDTESTDATA("../../fetch/ftp_server.py"), QStringLiteral("--root"), served(),
                                QStringLiteral("--user"), QStringLiteral("anna"), QStringLiteral("--password"),
                                QStringLiteral("s3cret")});
        QVERIFY2(ftp_->isRunning(), qPrintable(ftp_->lastError()));
    }
    if (!python.isEmpty()) {
        slow_ = std::make_unique<ScriptServer>(python, QStringList{QFINDTESTDATA("../../fetch/misbehaving_server.py")});
        QVERIFY2(slow_->isRunning(), qPrintable(slow_->lastError()));
    }
}

QString BrowserDownloadTest::withPorts(QString text) const
{
    if (nginx_)
        text.replace(QLatin1String("HTTPPORT"), QString::number(nginx_->port(NginxTestServer::Port::Http)));
    if (ftp_)
        text.replace(QLatin1String("FTPPORT"), QString::number(ftp_->port()));
    if (slow_)
        text.replace(QLatin1String("SLOWPORT"), QString::number(slow_->port()));
    return text;
}

std::unique_ptr<BrowserForm> BrowserDownloadTest::browserOn(const QString &address, const QString &path,
                                                            const QString &name)
{
    fx_->scripted.dialogs.downloads = downloads();
    auto form = fx_->oneFile(address, path, name);
    if (!form)
        return nullptr;
    // The FTP server's login, as ~/.netrc would give it.
    const QString netrc = fx_->dir.filePath(QStringLiteral("netrc"));
    putFile(netrc, "machine 127.0.0.1 login anna password s3cret\n");
    form->downloader()->setOptions({QString(), netrc});
    form->show();
    return QTest::qWaitForWindowExposed(form.get()) ? std::move(form) : nullptr;
}

void BrowserDownloadTest::addressOfAFile_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url"); // empty: no address can be made
    QTest::newRow("host alone is ftp") << "ftp.cica.indiana.edu" << "/ftp/pub/win3/util" << "e.zip"
                                       << "ftp://ftp.cica.indiana.edu/ftp/pub/win3/util/e.zip";
    QTest::newRow("root is in the path already") << "ftp.taygeta.com/pub/Forth" << "/pub/Forth/Apps" << "a.zip"
                                                 << "ftp://ftp.taygeta.com/pub/Forth/Apps/a.zip";
    QTest::newRow("ftp scheme and root") << "ftp://ftp.example.org/pub/" << "/pub/x" << "a.zip"
                                         << "ftp://ftp.example.org/pub/x/a.zip";
    QTest::newRow("https kept") << "https://mirror.example.org/pub" << "/pub" << "a.zip"
                                << "https://mirror.example.org/pub/a.zip";
    QTest::newRow("http kept, any case") << "HTTP://Mirror.Example.org" << "/pub" << "a.zip"
                                         << "http://mirror.example.org/pub/a.zip";
    QTest::newRow("port") << "127.0.0.1:2121" << "/pub" << "a.zip" << "ftp://127.0.0.1:2121/pub/a.zip";
    QTest::newRow("blanks around the address") << "  ftp.x.org  " << "/pub" << "a.zip" << "ftp://ftp.x.org/pub/a.zip";
    QTest::newRow("path without a leading slash") << "ftp.x.org" << "pub" << "a.zip" << "ftp://ftp.x.org/pub/a.zip";
    QTest::newRow("no path") << "ftp.x.org" << "" << "a.zip" << "ftp://ftp.x.org/a.zip";
    QTest::newRow("spaces") << "ftp.x.org" << "/my files" << "a b.zip" << "ftp://ftp.x.org/my%20files/a%20b.zip";
    QTest::newRow("hash is part of the name") << "ftp.x.org" << "/pub" << "a#1.zip" << "ftp://ftp.x.org/pub/a%231.zip";
    QTest::newRow("question mark is part of the name")
        << "ftp.x.org" << "/pub" << "why?.zip" << "ftp://ftp.x.org/pub/why%3F.zip";
    QTest::newRow("percent stays a percent") << "ftp.x.org" << "/100%" << "%41.zip"
                                             << "ftp://ftp.x.org/100%25/%2541.zip";
    QTest::newRow("letters beyond ASCII") << "ftp.x.org" << "/pub" << "café.zip"
                                          << "ftp://ftp.x.org/pub/caf%C3%A9.zip";
    QTest::newRow("no address") << "" << "/pub" << "a.zip" << "";
    QTest::newRow("space in the host") << "my host" << "/pub" << "a.zip" << "";
    QTest::newRow("line break in the host") << "ftp.x.org\nevil" << "/pub" << "a.zip" << "";
}

void BrowserDownloadTest::addressOfAFile()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, url);
    QCOMPARE(downloadUrl(address, path, name), url);
}

void BrowserDownloadTest::savedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saved"); // empty: refused
    QTest::newRow("plain") << "a.zip" << "a.zip";
    QTest::newRow("odd characters stay") << "a b#?%41.zip" << "a b#?%41.zip";
    QTest::newRow("climbing out") << "../a.zip" << "a.zip";
    QTest::newRow("climbing far") << "../../../etc/passwd" << "passwd";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    QTest::newRow("DOS folders") << "..\\..\\a.zip" << "a.zip";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("ends in dot dot") << "a/.." << "";
    QTest::newRow("a folder") << "dir/" << "";
}

void BrowserDownloadTest::savedName()
{
    QFETCH(QString, name);
    QFETCH(QString, saved);
    QCOMPARE(downloadFileName(name), saved);
}

void BrowserDownloadTest::downloadIntoTheDownloadsFolder_data()
{
    QTest::addColumn<QString>("trigger"); // "menu" or "keys"
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("servedAs"); // under the servers' folder
    QTest::addColumn<QString>("savedAs");  // in the Downloads folder
    QTest::newRow("http, from the menu") << "menu" << "http://127.0.0.1:HTTPPORT" << "/pub" << "a.zip"
                                         << "pub/a.zip" << "a.zip";
    QTest::newRow("http, from the keys") << "keys" << "http://127.0.0.1:HTTPPORT" << "/pub" << "k.zip"
                                         << "pub/k.zip" << "k.zip";
    QTest::newRow("odd characters") << "keys" << "http://127.0.0.1:HTTPPORT" << "/pub/my dir" << "a b#c?%41.zip"
                                    << "pub/my dir/a b#c?%41.zip" << "a b#c?%41.zip";
    QTest::newRow("rooted address") << "keys" << "http://127.0.0.1:HTTPPORT/pub" << "/pub/x" << "r.zip"
                                    << "pub/x/r.zip" << "r.zip";
    // The server sees the dot segments resolved; the file stays in Downloads.
    QTest::newRow("name climbing out") << "menu" << "http://127.0.0.1:HTTPPORT" << "/pub/dir" << "../../up.zip"
                                       << "up.zip" << "up.zip";
    QTest::newRow("ftp when the address names no scheme")
        << "keys" << "127.0.0.1:FTPPORT" << "/pub/ftp dir" << "f#1.zip" << "pub/ftp dir/f#1.zip" << "f#1.zip";
}

void BrowserDownloadTest::downloadIntoTheDownloadsFolder()
{
    QFETCH(QString, trigger);
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, servedAs);
    QFETCH(QString, savedAs);
    if (!nginx_)
        QSKIP("nginx is not installed (scripts/setup installs it)");
    if (address.contains(QLatin1String("FTPPORT")) && !ftp_)
        QSKIP("python3-pyftpdlib is not installed (scripts/setup installs it)");
    address = withPorts(address);
    const QByteArray body = randomBytes(300000);
    QVERIFY(putFile(QDir(served()).filePath(servedAs), body));
    auto form = browserOn(address, path, name);
    QVERIFY(form);
    QSignalSpy finished(form->downloader(), &FileDownloader::finished);
    auto *files = child<QTableView>(*form, "FILES");
    if (trigger == QLatin1String("menu")) {
        const QPoint where = files->visualRect(files->model()->index(0, FileListModel::FileNameColumn)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, where, files->viewport()->mapToGlobal(where));
        QApplication::sendEvent(files->viewport(), &click);
        auto *menu = form->findChild<QMenu *>(QStringLiteral("fileRowMenu"));
        QVERIFY(menu);
        auto *entry = menu->findChild<QAction *>(QStringLiteral("downloadFile"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("D&ownload"));
        QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        entry->trigger();
        menu->close();
    } else {
        form->activateWindow();
        QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    const auto result = finished.front().front().value<fetch::FetchResult>();
    QVERIFY2(result.outcome == fetch::FetchOutcome::Fetched, qPrintable(result.error));
    const QString target = QDir(downloads()).filePath(savedAs);
    QVERIFY(contents(target) == body);
    // Only the file: no .part, nothing beside the folder.
    QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{savedAs});
    QCOMPARE(QDir(QFileInfo(downloads()).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(fx_->scripted.status.text(),
             QStringLiteral("Downloaded %1 to %2")
                 .arg(fetch::FetchAddress(downloadUrl(address, path, name)).display(), target));
    QTRY_VERIFY(!form->findChild<QDialog *>(QStringLiteral("downloadProgress")));
}

void BrowserDownloadTest::missingFileStopBox()
{
    if (!nginx_)
        QSKIP("nginx is not installed (scripts/setup installs it)");
    const QString address = withPorts(QStringLiteral("http://127.0.0.1:HTTPPORT"));
    auto form = browserOn(address, QStringLiteral("/pub"), QStringLiteral("missing file.zip"));
    QVERIFY(form);
    // The box shows the address as the user reads it: blanks as blanks.
    const QString url = address + QStringLiteral("/pub/missing file.zip");
    fx_->scripted.dialogs.expectStop(QStringLiteral("Download Failed"),
                                     QStringLiteral("Could not fetch %1: the server answered 404 Not Found.").arg(url));
    QSignalSpy finished(form->downloader(), &FileDownloader::finished);
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QVERIFY(fx_->scripted.dialogs.verifyDone());
    QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void BrowserDownloadTest::refusedBeforeFetching_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasDownloads");
    QTest::addColumn<QString>("box");
    QTest::newRow("name of no file") << "ftp.x.org" << ".." << true
                                     << "Cannot download ftp://ftp.x.org/pub/..: \"..\" names no file to save.";
    QTest::newRow("address of no host")
        << "my host" << "a.zip" << true
        << "Cannot download /pub/a.zip: the InterNet Address \"my host\" is not a valid address.";
    QTest::newRow("scheme that cannot be fetched")
        << "gopher://x.org" << "a.zip" << true
        << "Cannot fetch gopher://x.org/pub/a.zip: only http, https and ftp addresses can be fetched.";
    QTest::newRow("password in the address")
        << "ftp://anna:s3cret@x.org" << "a.zip" << true
        << "Cannot fetch ftp://anna@x.org/pub/a.zip: the address holds a password; "
           "give FTP passwords in ~/.netrc instead.";
    QTest::newRow("no Downloads folder")
        << "ftp.x.org" << "a.zip" << false
        << "Cannot download ftp://ftp.x.org/pub/a.zip: there is no Downloads folder to save it in.";
}

void BrowserDownloadTest::refusedBeforeFetching()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(bool, hasDownloads);
    QFETCH(QString, box);
    auto form = browserOn(address, QStringLiteral("/pub"), name);
    QVERIFY(form);
    if (!hasDownloads)
        fx_->scripted.dialogs.downloads.clear();
    fx_->scripted.dialogs.expectStop(QStringLiteral("Download Refused"), box);
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(fx_->scripted.dialogs.verifyDone());
    QVERIFY(!form->downloader()->isRunning());
    QVERIFY(!form->findChild<QDialog *>(QStringLiteral("downloadProgress")));
    QVERIFY(!QFileInfo::exists(downloads()));
}

void BrowserDownloadTest::cancelLeavesNoFinishedFile()
{
    if (!slow_)
        QSKIP("python3 is not installed");
    // Ten megabytes, a thousand bytes every 20 ms: still coming when Cancel is pressed.
    auto form = browserOn(withPorts(QStringLiteral("http://127.0.0.1:SLOWPORT")), QString(), QStringLiteral("slow"));
    QVERIFY(form);
    QSignalSpy finished(form->downloader(), &FileDownloader::finished);
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    auto *progress = form->findChild<QDialog *>(QStringLiteral("downloadProgress"));
    QVERIFY(progress);
    QVERIFY(!progress->isModal());
    auto *text = progress->findChild<QLabel *>(QStringLiteral("downloadProgressText"));
    QVERIFY(text);
    // Bytes so far and the size the server announced.
    QTRY_VERIFY_WITH_TIMEOUT(text->text().contains(QLocale().formattedDataSize(10000000)), 20000);
    // The browser goes on meanwhile.
    QVERIFY(form->downloader()->isRunning());
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(fx_->scripted.status.text().startsWith(QStringLiteral("A download is running already: ")));
    QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("downloadCancel")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(finished.front().front().value<fetch::FetchResult>().outcome, fetch::FetchOutcome::Cancelled);
    const QString target = QDir(downloads()).filePath(QStringLiteral("slow"));
    QVERIFY(!QFileInfo::exists(target));
    // What came stays for the next Download to continue.
    QVERIFY(QFileInfo(fetch::FileDownload::partPath(target)).size() > 0);
    QCOMPARE(fx_->scripted.status.text(),
             QStringLiteral("Fetching %1/slow was cancelled.").arg(withPorts("http://127.0.0.1:SLOWPORT")));
    QTRY_VERIFY(!form->findChild<QDialog *>(QStringLiteral("downloadProgress")));
}

QTEST_MAIN(BrowserDownloadTest)
#include "tst_browserdownload.moc"
