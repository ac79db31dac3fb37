// Fetch Listing's answers besides a plain success, on the menu's logic with
// an nginx of the test's own: a failed fetch keeps the old index file, a
// source without an address is told where to set one, and Fetch All goes
// through every source that has an address, importing each that changed.
#include "MenuCommandsFixture.h"

#include "catalogue/CatalogueStore.h"
#include "menu/ListingFetchCommand.h"
#include "fetch/TargetLock.h"
#include "menu/FetchProgressWindow.h"
#include "tests/support/net/NginxTestServer.h"
#include "tests/support/net/ScriptServer.h"

#include <QLabel>
#include <QPushButton>

#include <QSignalSpy>
#include <QTimeZone>

// Lets FetchValidators be the type of a test data column. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(tarnwick::FetchValidators)

using namespace menutest;
using tarnwick::net::testing::NginxTestServer;
using tarnwick::net::testing::ScriptServer;

namespace {
// The modification time of the served files. Being fixed, it lets the tests spell out the server's
// date: "Tue, 05 Mar 2024 10:00:00 GMT" over HTTP, "20240305100000" in an FTP record.
const QDateTime servedTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc());

bool putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The flush has to come before the time is set. Bytes still in the buffer would be written
    // afterwards and move the file's time to now.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    return f.setFileTime(servedTime, QFileDevice::FileModificationTime);
}

// The menu's logic with Fetch Listing wired to its Data Import, as the window wires it.
struct FetchMenu : Menu {
    // The lambda's answer tells the fetch whether the listing was imported, which decides whether
    // the server's validators are kept. It holds this object's address, so a FetchMenu must stay
    // where it was built.
    ListingFetchCommand fetch{rt, config, [this](const QString &name) { return commands.importSource(name); }};
    QSignalSpy idle{&fetch, &ListingFetchCommand::idle};

    bool setAddress(const QString &source, const QString &address)
    {
        // Each call opens the catalogue anew and lets go of it on return, so the test works on
        // what is stored and not on what the menu may still hold in memory.
        const std::unique_ptr<CatalogueStore> store = openCatalogue(aliases());
        return store->setListingAddress(source, address);
    }
    FetchValidators validators(const QString &source)
    {
        const std::unique_ptr<CatalogueStore> store = openCatalogue(aliases());
        const Lookup<SourceExtras> extras = store->sourceExtras(source);
        // A failed lookup and a source with nothing recorded both come back as the empty record; a
        // test that compares with FetchValidators{} does not tell them apart.
        return extras ? extras->validators : FetchValidators{};
    }
};

const QString importYes = QStringLiteral("Are you sure?");
} // namespace

// The nginx and its folder are shared by the tests, so its access log grows from one test to the
// next. Tests that read the log note its length first and look at the lines after that.
class MenuFetchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedOrFailed_data();
    void refusedOrFailed();
    void fetchAllImportsEachThatChanged();
    void busyNamesTheHolder();
    void importAnswerDecidesTheNextFetch_data();
    void importAnswerDecidesTheNextFetch();
    void validatorsReadBack_data();
    void validatorsReadBack();
    void cancelKeepsTheOldIndex();
    void progressText_data();
    void progressText();

private:
    QString www() const { return dir_.filePath(QStringLiteral("www")); }
    // Comes before server_, so that the folder outlives the server that reads from it.
    QTemporaryDir dir_;
    std::unique_ptr<NginxTestServer> server_;
};

void MenuFetchTest::initTestCase()
{
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    if (NginxTestServer::program().isEmpty())
        QSKIP("nginx is not installed (scripts/setup installs it)");
    QVERIFY(QDir().mkpath(www()));
    // The text is 18 bytes long, the size that the status line and the server's log show in
    // importAnswerDecidesTheNextFetch().
    QVERIFY(putFile(www() + QStringLiteral("/simtel.txt"), "** SimTel listing\n"));
    QVERIFY(putFile(www() + QStringLiteral("/garbo.txt"), "** Garbo listing\n"));
    server_ = std::make_unique<NginxTestServer>(www());
    QVERIFY2(server_->isRunning(), qPrintable(server_->lastError()));
}

void MenuFetchTest::refusedOrFailed_data()
{
    QTest::addColumn<QString>("path"); // on the server; "" for no listing address, "bad:" for an unusable one
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // %1: the address
    QTest::newRow("not on the server") << "/gone.txt" << "Fetch Failed"
                                       << "The listing of SimTel/Win3 was not fetched; its index file is as it was."
                                          "\n\nCould not fetch %1: the server answered 404 Not Found.";
    QTest::newRow("server error") << "/broken" << "Fetch Failed"
                                  << "The listing of SimTel/Win3 was not fetched; its index file is as it was."
                                     "\n\nCould not fetch %1: the server answered 500 Internal Server Error.";
    // This text has no %1, as there is no address to name.
    QTest::newRow("no listing address") << "" << "No Listing Address"
                                        << "SimTel/Win3 has no listing address.  Set one in the Sources window "
                                           "(Catalogue, Sources...).";
}

void MenuFetchTest::refusedOrFailed()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QString, text);
    FetchMenu m;
    QVERIFY(m.open(Fixture::three()));
    const QString index = m.aliases().cica() + QStringLiteral("/simtelix.txt");
    // An old index with known contents, so that a failed fetch that touched it would show.
    writeFile(index, "** old listing\n");
    const QString address = path.isEmpty() ? QString() : server_->url(path);
    if (!address.isEmpty())
        QVERIFY(m.setAddress(QStringLiteral("SimTel/Win3"), address));
    const qsizetype logged = server_->accessLog().size();
    // arg() is left out for the row without an address, since QString warns when a text has no
    // place marker to fill.
    m.scripted.dialogs.expectStop(title, address.isEmpty() ? text : text.arg(address));
    m.fetch.fetchSource(m.choice().chosenName());
    // A refusal needs no network, so idle may come before fetchSource() returns. The count catches
    // that case, which wait() alone would miss.
    QVERIFY(m.idle.count() == 1 || m.idle.wait(30000));
    m.scripted.dialogs.verifyDone();
    QCOMPARE(readAll(index), QByteArray("** old listing\n"));
    QVERIFY(m.forms.calls.isEmpty());
    // Had a failed fetch left validators behind, the next one could be told that the listing is
    // unchanged although it was never imported.
    QCOMPARE(m.validators(QStringLiteral("SimTel/Win3")), FetchValidators{});
    // nginx may write its log line a little after the client has its answer, hence the wait for
    // one line. Without an address the log must not grow at all.
    if (!address.isEmpty())
        QCOMPARE(server_->awaitLog(logged, 1).size(), 1);
    else
        QCOMPARE(server_->accessLog().size(), logged);
}

void MenuFetchTest::fetchAllImportsEachThatChanged()
{
    FetchMenu m;
    QVERIFY(m.open(Fixture::three()));
    // CICA has no address and is passed over; SimTel's fails; Garbo's is imported.
    QVERIFY(m.setAddress(QStringLiteral("SimTel/Win3"), server_->url(QStringLiteral("/nowhere.txt"))));
    QVERIFY(m.setAddress(QStringLiteral("Garbo/Windows"), server_->url(QStringLiteral("/garbo.txt"))));
    // The failure of one source must not end the round: after this box the import question for
    // Garbo still has to come.
    m.scripted.dialogs.expectStop(
        QStringLiteral("Fetch Failed"),
        QStringLiteral("The listing of SimTel/Win3 was not fetched; its index file is as it was.\n\n"
                       "Could not fetch %1: the server answered 404 Not Found.")
            .arg(server_->url(QStringLiteral("/nowhere.txt"))));
    m.scripted.dialogs.expectQuestion(
        importYes,
        QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\nThe index file: ")
            + m.aliases().cica() + QStringLiteral("/garboidx.txt"),
        true);
    m.fetch.fetchAll();
    // One idle has to stand for the whole round, as the checks that follow cover both sources.
    QVERIFY(m.idle.wait(30000));
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.forms.calls, QStringList{"import"});
    // The import is run for the source that was fetched, not for the one chosen when the round
    // began, and the choice then stays on it.
    QCOMPARE(readIniKey(m.settingsFile(), "Import", "sourceName"), QString("Garbo/Windows"));
    QCOMPARE(m.choice().chosenName(), QStringLiteral("Garbo/Windows"));
    QCOMPARE(readAll(m.aliases().cica() + QStringLiteral("/garboidx.txt")), QByteArray("** Garbo listing\n"));
    // There was no index file for SimTel before, and a failed fetch must not leave an empty or
    // partial one.
    QVERIFY(!QFile::exists(m.aliases().cica() + QStringLiteral("/simtelix.txt")));
    // Garbo's listing was imported, so the validators for its next fetch are kept.
    QVERIFY(!m.validators(QStringLiteral("Garbo/Windows")).etag.isEmpty());
}

void MenuFetchTest::importAnswerDecidesTheNextFetch_data()
{
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("status");      // after the first fetch
    QTest::addColumn<QString>("secondFetch"); // the server's log line of the next one, up to its size
    // The kept validators make the second request conditional, so the server answers 304 with a
    // body of 0 bytes.
    QTest::newRow("Yes: kept, the next fetch finds it unchanged")
        << true << "SimTel/Win3: the listing was fetched (18 bytes)" << "GET /simtel.txt 304 0";
    // With nothing kept the second request is a plain one, and the 18 bytes come again. Otherwise
    // a listing the user declined would count as unchanged and not be offered for import.
    QTest::newRow("No: nothing kept, the next fetch fetches it again")
        << false << "SimTel/Win3: the listing was fetched (18 bytes) but not imported; the next fetch fetches it again"
        << "GET /simtel.txt 200 18";
}

// What the server said is kept only for a listing that was imported.
void MenuFetchTest::importAnswerDecidesTheNextFetch()
{
    QFETCH(bool, imported);
    QFETCH(QString, status);
    QFETCH(QString, secondFetch);
    FetchMenu m;
    QVERIFY(m.open(Fixture::three()));
    const QString index = m.aliases().cica() + QStringLiteral("/simtelix.txt");
    const QString question =
        QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\nThe index file: ") + index;
    QVERIFY(m.setAddress(QStringLiteral("SimTel/Win3"), server_->url(QStringLiteral("/simtel.txt"))));
    // The last argument is the answer the scripted dialog gives, Yes for true.
    m.scripted.dialogs.expectQuestion(importYes, question, imported);
    m.fetch.fetchSource(m.choice().chosenName());
    QVERIFY(m.idle.wait(30000));
    m.scripted.dialogs.verifyDone();
    // The new listing replaces the index file whatever the answer; the answer decides about the
    // import and the validators alone.
    QCOMPARE(readAll(index), QByteArray("** SimTel listing\n"));
    QCOMPARE(m.forms.calls, imported ? QStringList{"import"} : QStringList{});
    QCOMPARE(m.rt.status.text(), status);
    QCOMPARE(m.validators(QStringLiteral("SimTel/Win3")).etag.isEmpty(), !imported);

    const qsizetype logged = server_->accessLog().size();
    // A listing fetched again brings the question again, here answered No. After a 304 there is
    // nothing to import, so no question is expected.
    if (!imported)
        m.scripted.dialogs.expectQuestion(importYes, question, false);
    m.fetch.fetchSource(m.choice().chosenName());
    QVERIFY(m.idle.wait(30000));
    m.scripted.dialogs.verifyDone();
    const QStringList log = server_->awaitLog(logged, 1);
    QCOMPARE(log.size(), 1);
    // The space closes the size, so that "200 18" does not also match a line with 200 180.
    QVERIFY2(log[0].startsWith(secondFetch + u' '), qPrintable(log[0]));
    if (imported)
        QCOMPARE(m.rt.status.text(),
                 QStringLiteral("SimTel/Win3: the listing is unchanged since Tue, 05 Mar 2024 10:00:00 GMT"));
}

// Another fetch of the same index file (here this test's own lock on it) is named in the box.
void MenuFetchTest::busyNamesTheHolder()
{
    FetchMenu m;
    QVERIFY(m.open(Fixture::three()));
    const QString index = m.aliases().cica() + QStringLiteral("/simtelix.txt");
    writeFile(index, "** old listing\n");
    QVERIFY(m.setAddress(QStringLiteral("SimTel/Win3"), server_->url(QStringLiteral("/simtel.txt"))));
    // The test holds this lock until it returns, so the fetch started further down finds the index
    // file taken.
    fetch::TargetLock held(index);
    QCOMPARE(held.tryLock(), fetch::TargetLock::Result::Locked);
    // A second lock on the same file is refused even within one process. It is made to learn the
    // holder's name, which the expected box has to repeat.
    fetch::TargetLock other(index);
    QCOMPARE(other.tryLock(), fetch::TargetLock::Result::Busy);
    QVERIFY(!other.holder().isEmpty());
    // Both values go into one arg() call, which fills them in a single pass; a percent sign in the
    // path is then not taken for a marker.
    m.scripted.dialogs.expectStop(QStringLiteral("Fetch Busy"),
                                  QStringLiteral("%1 is being fetched by %2 already.").arg(index, other.holder()));
    m.fetch.fetchSource(m.choice().chosenName());
    QVERIFY(m.idle.wait(30000));
    m.scripted.dialogs.verifyDone();
    QCOMPARE(readAll(index), QByteArray("** old listing\n"));
    QVERIFY(m.forms.calls.isEmpty());
}

void MenuFetchTest::validatorsReadBack_data()
{
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<FetchValidators>("record");
    // An HTTP record holds the ETag and the date as the server wrote it. An FTP record holds the
    // time as 14 digits and the size instead.
    QTest::newRow("http") << false << FetchValidators{"\"65e6ed20-12\"", "Tue, 05 Mar 2024 10:00:00 GMT", {}, -1};
    QTest::newRow("ftp") << true << FetchValidators{{}, {}, "20240305100000", 18};
    QTest::newRow("http, ETag only") << false << FetchValidators{"\"x\"", {}, {}, -1};
}

// What a fetch is told goes into the record and comes back as it was.
void MenuFetchTest::validatorsReadBack()
{
    QFETCH(bool, ftp);
    QFETCH(FetchValidators, record);
    // The flag says which fields of the record to read. Both spellings of the date must come out
    // as the same moment, servedTime.
    const fetch::Validators v = ListingFetchCommand::fromRecord(record, ftp);
    if (!record.lastModified.isEmpty() || !record.ftpModified.isEmpty())
        QCOMPARE(v.lastModified, servedTime);
    else
        QVERIFY(!v.lastModified.isValid());
    // The text has to match to the character, so toRecord() must write the date in the same form
    // that fromRecord() reads.
    QCOMPARE(ListingFetchCommand::toRecord(v, ftp), record);
}

// Cancel in the progress window, part-way through a slow listing.
void MenuFetchTest::cancelKeepsTheOldIndex()
{
    const QString python = ScriptServer::debianPython();
    if (python.isEmpty())
        QSKIP("python3 is not installed (scripts/setup installs it)");
    ScriptServer slow(python, QStringList{QFINDTESTDATA("../fetch/misbehaving_server.py")});
    QVERIFY2(slow.isRunning(), qPrintable(slow.lastError()));
    FetchMenu m;
    QVERIFY(m.open(Fixture::three()));
    const QString index = m.aliases().cica() + QStringLiteral("/simtelix.txt");
    writeFile(index, "** old listing\n");
    QVERIFY(m.setAddress(QStringLiteral("SimTel/Win3"), QStringLiteral("http://127.0.0.1:%1/slow").arg(slow.port())));
    // Built before the fetch starts, because the window follows the command's signals and has to
    // be there for the first of them.
    FetchProgressWindow window(m.fetch);
    QSignalSpy progress(&m.fetch, &ListingFetchCommand::progress);
    m.fetch.fetchSource(m.choice().chosenName());
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Fetch Listing"));
    // The first argument of progress is the number of bytes received. Waiting for more than 0
    // makes sure that the cancel falls inside the transfer and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.constLast().at(0).toLongLong() > 0, 20000);
    auto *bytes = window.findChild<QLabel *>(QStringLiteral("fetchBytes"));
    QVERIFY(bytes);
    // Units are steps of 1024: a size of 10000000 bytes divided by 1048576 is 9.54, shown as 9.5
    // MB.
    QTRY_VERIFY(bytes->text().contains(QLatin1String(" of 9.5 MB")));
    auto *cancel = window.findChild<QPushButton *>(QStringLiteral("fetchCancel"));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(m.idle.wait(20000));
    QVERIFY(!window.isVisible());
    QCOMPARE(m.rt.status.text(),
             QStringLiteral("SimTel/Win3: the fetch of the listing was cancelled; the index file is as it was"));
    // Bytes had already arrived when the cancel came, so this shows that they are not written over
    // the index file as they come in.
    QCOMPARE(readAll(index), QByteArray("** old listing\n"));
    QVERIFY(m.forms.calls.isEmpty());
    QCOMPARE(m.validators(QStringLiteral("SimTel/Win3")), FetchValidators{});
}

void MenuFetchTest::progressText_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    // A total of -1 means that the size is unknown, and the "of" part is left out, as is a rate of
    // 0. 1536 / 1024 gives 1.5 kB.
    QTest::newRow("size unknown, no rate yet") << qint64(1536) << qint64(-1) << 0.0 << "1.5 kB";
    // 1048576 bytes are 1.0 MB, 3145728 are three times that, and 262144 / 1024 gives 256.0 kB/s.
    QTest::newRow("size and rate") << qint64(1048576) << qint64(3145728) << 262144.0 << "1.0 MB of 3.0 MB, 256.0 kB/s";
    // A total of 0 is a known size and is shown; only a negative one counts as unknown.
    QTest::newRow("empty file") << qint64(0) << qint64(0) << 0.0 << "0 bytes of 0 bytes";
}

void MenuFetchTest::progressText()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(double, rate);
    QFETCH(QString, text);
    QCOMPARE(FetchProgressWindow::progressText(received, total, rate), text);
}

QTEST_MAIN(MenuFetchTest)
#include "tst_menu_fetch.moc"
