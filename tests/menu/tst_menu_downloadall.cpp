// Download All on the Transfer Log, on the menu's logic with an nginx and a
// slow HTTP server of the test's own: every file on the log comes from the
// source it was added from into the Downloads folder, one box names the
// files that did not, and Cancel stops the rest.
#include "MenuCommandsFixture.h"

#include "catalogue/TransferLog.h"
#include "menu/TransferLogDownload.h"
#include "tests/support/net/NginxTestServer.h"
#include "tests/support/net/ScriptServer.h"

#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

using namespace menutest;
using tarnwick::net::testing::NginxTestServer;
using tarnwick::net::testing::ScriptServer;

namespace {
// "path|file|source|address" each; a line without a source is typed into the log.
bool writeLog(const QString &path, const QStringList &entries)
{
    // The log file may not exist yet when a test calls this. The entries then go on in the order
    // given, and the first one that cannot be written ends the call with false.
    TransferLog log(path);
    if (!log.open())
        return false;
    for (const QString &entry : entries) {
        const QStringList v = entry.split(u'|');
        if (v.size() == 1) {
            // Written past TransferLog on purpose, so that no source is recorded for the line. The
            // QFile closes at the end of this block, which puts the bytes on disk before the next
            // entry is appended.
            const QByteArray line = v[0].toUtf8() + "\r\n";
            QFile f(path);
            if (!f.open(QIODevice::Append) || f.write(line) != line.size())
                return false;
        } else if (!log.append(v[0], v[1], QStringLiteral("a file"), {v[2], v[3]})) {
            return false;
        }
    }
    return true;
}

// A Menu with Download All wired to a plain QWidget, which hides the Menu's own member of that
// name. The order of the members matters: the command needs the window, and the spy needs the
// command's downloader. They are destroyed in reverse, so the spy goes before what it watches.
struct DownloadMenu : Menu {
    QWidget window;
    TransferLogDownload command{rt, config, &window};
    QSignalSpy all{&command.downloader(), &FileDownloader::allFinished};
    QString downloads() const { return dir.filePath(QStringLiteral("Downloads")); }
    // The folder lies in the fixture's own temporary directory, so what a test finds in it came
    // from that test's run.
    DownloadMenu() { scripted.dialogs.downloads = downloads(); }
};
} // namespace

// One nginx, started in initTestCase(), serves the whole class. Each test that runs the command
// builds its own DownloadMenu and so begins with its own log and Downloads folder.
class MenuDownloadAllTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void itemsOfTheLog_data();
    void itemsOfTheLog();
    void downloadsEveryFile_data();
    void downloadsEveryFile();
    void emptyLogIsSaid();
    void cancelStopsTheRest();

private:
    QString withPorts(QString text) const
    {
        // The server's port is known only at run time, so the data rows say HTTPPORT and the test
        // fills it in. The text is taken by value because replace() changes it in place. server_
        // must be set by now.
        return text.replace(QLatin1String("HTTPPORT"), QString::number(server_->port(NginxTestServer::Port::Http)));
    }
    QString www() const { return dir_.filePath(QStringLiteral("www")); }
    // Declared before server_, so that the server is gone before the folder it serves is removed.
    QTemporaryDir dir_;
    std::unique_ptr<NginxTestServer> server_;
};

void MenuDownloadAllTest::initTestCase()
{
    // Keeps a proxy named in the environment from taking the requests to 127.0.0.1. Both spellings
    // are set because programs differ in which one they read.
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    // A skip in initTestCase() skips the whole class, also the tests that need no server.
    if (NginxTestServer::program().isEmpty())
        QSKIP("nginx is not installed (scripts/setup installs it)");
    QVERIFY(QDir().mkpath(www() + QStringLiteral("/pub/win3")));
    QVERIFY(writeFile(www() + QStringLiteral("/pub/win3/a.zip"), "first file"));
    // The space in the name has to survive the trip through the URL: the file must be saved as "b
    // b.zip".
    QVERIFY(writeFile(www() + QStringLiteral("/pub/win3/b b.zip"), "second file"));
    server_ = std::make_unique<NginxTestServer>(www());
    QVERIFY2(server_->isRunning(), qPrintable(server_->lastError()));
}

void MenuDownloadAllTest::itemsOfTheLog_data()
{
    QTest::addColumn<QString>("source");   // of the logged line; "" for none
    QTest::addColumn<QString>("recorded"); // its address when it was logged
    QTest::addColumn<QString>("current");  // the catalogue's source of that name now; "-" for none
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("refused");
    // With "-" the catalogue lacks the source altogether, so the address from the log is the one
    // left to use.
    QTest::newRow("source gone: the address it had") << "Mirror" << "http://old.host" << "-" << "http://old.host" << "";
    // When both are known the catalogue's address wins over the logged one, so a source that moved
    // is still found.
    QTest::newRow("the source's address of now") << "Mirror" << "http://old.host" << "ftp.new.host"
                                                 << "ftp.new.host" << "";
    QTest::newRow("no address now: the one it had") << "Mirror" << "http://old.host" << "" << "http://old.host" << "";
    // The two refusals name the file differently. With a known source it is path and file name
    // joined, "/pub/a.zip"; with none it is the whole quoted log line, description included.
    QTest::newRow("no address at all") << "Mirror" << "" << "" << ""
                                       << "Cannot download /pub/a.zip: its source Mirror has no InterNet Address.";
    QTest::newRow("no source") << "" << "" << "-" << ""
                               << "Cannot download \"/pub/a.zip  A\": the transfer log does not say which source it is "
                                  "from.";
}

void MenuDownloadAllTest::itemsOfTheLog()
{
    QFETCH(QString, source);
    QFETCH(QString, recorded);
    QFETCH(QString, current);
    QFETCH(QString, address);
    QFETCH(QString, refused);
    LoggedFile f{QStringLiteral("/pub/a.zip  A"), QStringLiteral("/pub"), QStringLiteral("a.zip"), {source, recorded}};
    std::vector<SourceRecord> sources(1, testing::sourceRecord(QStringLiteral("Other"), QStringLiteral("O")));
    sources[0].internetAddress = QStringLiteral("http://other.host");
    if (current != u"-") {
        sources.push_back(testing::sourceRecord(source, QStringLiteral("M")));
        sources.back().internetAddress = current;
    }
    const QList<FileDownloader::Item> items = TransferLogDownload::items({f}, sources);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].refused, refused);
    // A refused item is checked for its reason alone; what its other fields hold is left open.
    if (refused.isEmpty()) {
        QCOMPARE(items[0].address, address);
        QCOMPARE(items[0].pathName, f.pathName);
        QCOMPARE(items[0].fileName, f.fileName);
    }
}

void MenuDownloadAllTest::downloadsEveryFile_data()
{
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("saved"); // "name|contents"
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box"); // Download Failed's text; "" for none
    QTest::newRow("every file comes")
        << QStringList{"/pub/win3|a.zip|Mirror|http://127.0.0.1:HTTPPORT", "/pub/win3|b b.zip|Mirror|http://127.0.0.1:HTTPPORT"}
        << QStringList{"a.zip|first file", "b b.zip|second file"} << "Downloaded 2 of 2 files to DOWNLOADS" << "";
    // Three entries, one file saved: the 404 and the typed line make the 2 of 3 in the box. Both
    // reasons stand in one box, in the order of the log.
    QTest::newRow("a file gone and a line typed in")
        << QStringList{"/pub/win3|a.zip|Mirror|http://127.0.0.1:HTTPPORT",
                       "/pub/win3|gone.zip|Mirror|http://127.0.0.1:HTTPPORT", "/pub/typed.zip  by hand"}
        << QStringList{"a.zip|first file"} << "Downloaded 1 of 3 files to DOWNLOADS"
        << "2 of the 3 files on the transfer log did not come:\n\n"
           "Could not fetch http://127.0.0.1:HTTPPORT/pub/win3/gone.zip: the server answered 404 Not Found.\n"
           "Cannot download \"/pub/typed.zip  by hand\": the transfer log does not say which source it is from.";
}

void MenuDownloadAllTest::downloadsEveryFile()
{
    QFETCH(QStringList, log);
    QFETCH(QStringList, saved);
    QFETCH(QString, status);
    QFETCH(QString, box);
    DownloadMenu m;
    QVERIFY(m.open(Fixture::three()));
    // QFETCH gives a local copy, so the row itself keeps its placeholders.
    for (QString &entry : log)
        entry = withPorts(entry);
    QVERIFY(writeLog(m.aliases().transferLogFile(), log));
    // The box must be expected before the run starts, since it comes up during the run.
    if (!box.isEmpty())
        m.scripted.dialogs.expectStop(QStringLiteral("Download Failed"), withPorts(box));
    m.command.downloadAll();
    // allFinished may already have come while downloadAll() ran. wait() sees only signals that
    // come after it is called, so without the count it would sit out its 30 seconds and fail.
    QVERIFY(m.all.count() == 1 || m.all.wait(30000));
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rt.status.text(), QString(status).replace(QLatin1String("DOWNLOADS"), m.downloads()));
    QStringList names;
    for (const QString &s : saved) {
        // "a.zip|first file" is cut at the first bar: section 0 is the name, and everything from
        // section 1 on is the contents.
        names << s.section(u'|', 0, 0);
        QCOMPARE(readAll(m.downloads() + u'/' + names.constLast()), s.section(u'|', 1).toUtf8());
    }
    // The whole folder is compared, so a leftover such as a partial gone.zip would fail here.
    // entryList() sorts by name, and the rows have to list their files in that order.
    QCOMPARE(QDir(m.downloads()).entryList(QDir::Files), names);
}

void MenuDownloadAllTest::emptyLogIsSaid()
{
    DownloadMenu m;
    QVERIFY(m.open(Fixture::three()));
    // The log exists and is not empty, yet its one blank line names no file; that has to count as
    // an empty log.
    QVERIFY(writeFile(m.aliases().transferLogFile(), "\r\n"));
    m.scripted.dialogs.expectStop(TransferLogDownload::nothingTitle,
                                  QStringLiteral("The transfer log %1 has no files on it.  Add files to it in the "
                                                 "browser (Add to download list).")
                                      .arg(m.aliases().transferLogFile()));
    m.command.downloadAll();
    m.scripted.dialogs.verifyDone();
    // Nothing was handed to the downloader, so it has no end to report either.
    QCOMPARE(m.all.count(), 0);
}

void MenuDownloadAllTest::cancelStopsTheRest()
{
    const QString python = ScriptServer::debianPython();
    if (python.isEmpty())
        QSKIP("python3 is not installed (scripts/setup installs it)");
    ScriptServer slow(python, QStringList{QFINDTESTDATA("../fetch/misbehaving_server.py")});
    QVERIFY2(slow.isRunning(), qPrintable(slow.lastError()));
    DownloadMenu m;
    QVERIFY(m.open(Fixture::three()));
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(slow.port());
    // The first entry has an empty path, so its file is asked for as /slow. The second is there to
    // show that a cancel keeps it from being started.
    QVERIFY(writeLog(m.aliases().transferLogFile(), {"|slow|Slow|" + address, "/pub/win3|a.zip|Mirror|" + address}));
    QSignalSpy finished(&m.command.downloader(), &FileDownloader::finished);
    m.command.downloadAll();
    // The window has to be up as soon as downloadAll() returns, as no event loop has run in
    // between. It is found by object name among the children of m.window.
    auto *progress = m.window.findChild<QDialog *>(QStringLiteral("downloadProgress"));
    QVERIFY(progress && progress->isVisible());
    auto *title = progress->findChild<QLabel *>(QStringLiteral("downloadProgressTitle"));
    QVERIFY(title);
    QVERIFY2(title->text().endsWith(QLatin1String("(file 1 of 2)")), qPrintable(title->text()));
    auto *text = progress->findChild<QLabel *>(QStringLiteral("downloadProgressText"));
    // The size in the label shows that the answer has begun to arrive. A click before that could
    // leave no partial file for the check at the end.
    QTRY_VERIFY_WITH_TIMEOUT(text->text().contains(QLocale().formattedDataSize(10000000)), 20000);
    QTest::mouseClick(progress->findChild<QPushButton *>(QStringLiteral("downloadCancel")), Qt::LeftButton);
    // There is no look at the count here, so allFinished has to come from the event loop, after
    // the click has returned.
    QVERIFY(m.all.wait(20000));
    m.scripted.dialogs.verifyDone();
    // One finished signal for two entries: the cancelled file is reported, and the second was not
    // begun.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m.rt.status.text(), QStringLiteral("Download All was cancelled after 0 of 2 files"));
    QVERIFY(!QFile::exists(m.downloads() + QStringLiteral("/slow")));
    QVERIFY(!QFile::exists(m.downloads() + QStringLiteral("/a.zip")));
    // What came of the first stays for the next download to continue.
    QVERIFY(QFileInfo(m.downloads() + QStringLiteral("/slow.part")).size() > 0);
    // Retried because the window may go only once the event loop has run again.
    QTRY_VERIFY(!m.window.findChild<QDialog *>(QStringLiteral("downloadProgress")));
}

QTEST_MAIN(MenuDownloadAllTest)
#include "tst_menu_downloadall.moc"
