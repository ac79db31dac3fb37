#include "FullDiskVfs.h"
#include "ImportFormFixture.h"

#include "importer/ImportLock.h"
#include "importer/ImportSession.h"

#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <optional>

#include <cstdio>

#include <pwd.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// import_lock_holder: another program's import, as far as the lock goes.
class LockHolder {
public:
    explicit LockHolder(const QString &cica, const QStringList &task = {})
    {
        process_.start(QStringLiteral(LOCK_HOLDER), QStringList{cica} + task);
    }
    // As the holder records itself.
    QString who() const
    {
        return QStringLiteral("user %1 on %2, process %3")
            .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name), QSysInfo::machineHostName())
            .arg(process_.processId());
    }
    ~LockHolder()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool holding()
    {
        while (!output_.contains("holding\n")) {
            if (!process_.waitForReadyRead(10000))
                return false;
            output_ += process_.readAllStandardOutput();
        }
        return true;
    }
    bool release()
    {
        process_.write("\n");
        process_.closeWriteChannel();
        return process_.waitForFinished(10000) && process_.exitCode() == 0;
    }
    bool kill()
    {
        process_.kill();
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess process_;
    QByteArray output_;
};

// `groups` heading groups of `files` file lines each, under /g/NNN.
QByteArray groupedIndex(int groups, int files)
{
    QByteArray out;
    for (int g = 0; g < groups; ++g) {
        const QByteArray n = QByteArray::number(g).rightJustified(3, '0');
        out += "** Index of Group " + n + " in ~/g/" + n + "\n** Last Updated: 12/18/95 10:00\n";
        for (int i = 0; i < files; ++i)
            out += "G" + n + QByteArray::number(i).rightJustified(4, '0') + ".ZIP 951218 File "
                + QByteArray::number(i) + " of group " + n + "\n";
    }
    return out;
}

} // namespace

// Import runs that something outside the import meets: the index file
// changed while it is read, another program's import, a full disk.
class ImportInterferenceTest : public QObject {
    Q_OBJECT
private slots:
    void indexChangedWhileRead_data();
    void indexChangedWhileRead();
    void secondImportOfTheCatalogue_data();
    void secondImportOfTheCatalogue();
    void fullDiskStopsAndTheNextImportCompletes();
    void rowsRemovedBehindTheImport_data();
    void rowsRemovedBehindTheImport();
};

void ImportInterferenceTest::indexChangedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("stop");
    // The index is 1218967 bytes.
    QTest::newRow("cut short in a line")
        << "cut" << "The index file '%index' was cut short while it was read: it had 1218967 bytes when the import began and has 600013 now.";
    QTest::newRow("replaced") << "replace" << "The index file '%index' was replaced by another file while it was read.";
}

void ImportInterferenceTest::indexChangedWhileRead()
{
    QFETCH(QString, change);
    QFETCH(QString, stop);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100));
    QVERIFY(f.writeIndex(generatedIndex(30000)));
    QVERIFY(f.writeSettings());
    f.expect({stopBox("ERROR", stop), aborted});

    RecordingScreen screen;
    ImportDriver driver(f.runtime, f.config, screen);
    driver.setTickBudget(0); // one step a tick
    driver.openForm();
    driver.openPage();
    QCOMPARE(driver.state().FILESIZE, 1218967);
    driver.tick();
    QCOMPARE(driver.state().RECORDSREAD, 100);
    // Another program changes the file between two steps.
    const QString path = f.indexPath();
    if (change == "cut") {
        QVERIFY(QFile::resize(path, 600013));
    } else {
        const QString replacement = f.cica() + "/new.txt";
        QVERIFY(f.writeIndex(smallIndex(), QStringLiteral("new.txt")));
        QCOMPARE(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()), 0);
    }
    for (int ticks = 0; ticks < 1000 && !driver.isClosed(); ++ticks)
        driver.tick();
    QVERIFY(driver.isClosed());
    f.rt.dialogs.verifyDone();
    // Every file row is a whole line read before the change, and only those.
    const qint64 read = driver.state().RECORDSREAD;
    QVERIFY(read > 1000);
    QVERIFY(read < 600013 / 41);
    QStringList expected;
    for (qint64 i = 0; i < read - 2; ++i)
        expected << "/ftp/pub/win3/big|F" + QString::number(i).rightJustified(7, '0') + ".ZIP|Generated file "
                        + QString::number(i);
    QCOMPARE(f.files({"/ftp/pub/win3/big"}), expected);
    QCOMPARE(f.fileCount(), read - 2);
    f.verifyStamped();
}

void ImportInterferenceTest::secondImportOfTheCatalogue_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("refused");
    QTest::newRow("another program's import runs") << "holding" << true;
    QTest::newRow("another program's Clean runs") << "cleaning" << true;
    // The system lets go of the lock of a killed program: never stale.
    QTest::newRow("its program was killed") << "killed" << false;
    QTest::newRow("its program ended, the lock file stays") << "ended" << false;
    // Where no lock can be had the import goes on; its writes tell what fails.
    QTest::newRow("no lock can be had there") << "no lock" << false;
}

void ImportInterferenceTest::secondImportOfTheCatalogue()
{
    QFETCH(QString, other);
    QFETCH(bool, refused);
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    std::optional<LockHolder> holder;
    if (other == "no lock") {
        QVERIFY(QDir(f.cica()).mkdir(ImportLock::fileName()));
    } else {
        holder.emplace(f.cica(), other == "cleaning" ? QStringList{"clean"} : QStringList{});
        QVERIFY(holder->holding());
        if (other == "killed")
            QVERIFY(holder->kill());
        else if (other == "ended")
            QVERIFY(holder->release());
    }
    QVERIFY(other == "no lock" || QFileInfo(QDir(f.cica()).filePath(ImportLock::fileName())).isFile());
    if (refused)
        f.expect({stopBox("ERROR", (other == "cleaning" ? "A Clean of the catalogue in '%cica' is running ("
                                                        : "Another import into the catalogue in '%cica' is running (")
                                       + holder->who() + "). Wait until it has ended, then import again."),
                  aborted});
    else
        f.expect({success});

    ImportForm form(f.runtime, f.config);
    QVERIFY(f.run(form));
    f.rt.dialogs.verifyDone();
    f.verifyStamped();
    if (!refused) {
        QCOMPARE(f.fileCount(), 5);
        return;
    }
    QCOMPARE(form.driver().ticks(), 0);
    QCOMPARE(f.fileCount(), 0);
    // Browsing goes on meanwhile: the tables open and read.
    QCOMPARE(f.categoryCount(), 0);

    // Once the other import has ended, the next one runs.
    QVERIFY(holder->release());
    f.expect({success});
    ImportForm again(f.runtime, f.config);
    QVERIFY(f.run(again));
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.fileCount(), 5);
}

void ImportInterferenceTest::fullDiskStopsAndTheNextImportCompletes()
{
    Fixture f;
    // Ten lines a step: the run lasts long enough for commits by time.
    QVERIFY(f.setUp(QStringLiteral("1"), 10));
    QVERIFY(f.writeIndex(groupedIndex(20, 1000)));
    QVERIFY(f.writeSettings());
    FullDiskVfs disk(f.cica());
    // The stamp needs room too.
    f.expect({runtimeError("The catalogue folder '%cica' is full: database or disk is full. The rows stored before are kept; free some space there, then import again to complete the catalogue."),
              importError, aborted, updateError});
    qint64 storedWhenFull = -1;
    {
        ImportForm form(f.runtime, f.config);
        form.driver().setTickBudget(0); // one step a tick: the run lasts
        QSignalSpy finished(&form, &ImportForm::finished);
        form.start();
        // The disk fills up, between two steps, once some rows are stored.
        QTRY_VERIFY_WITH_TIMEOUT(f.fileCount() > 0, 60000);
        disk.setSpace(0);
        storedWhenFull = f.fileCount();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        f.rt.dialogs.verifyDone();
        QVERIFY(form.driver().state().RECORDSREAD < 20 * 1002);
    }
    QVERIFY(disk.refusedWrites() > 0);
    QVERIFY(storedWhenFull > 0);
    QCOMPARE(f.fileCount(), storedWhenFull);
    for (Table t : {Table::Category, Table::Files})
        QCOMPARE(f.integrity(t), QStringLiteral("ok"));

    // Space freed: the next import completes the catalogue (in larger steps,
    // to be quick).
    disk.setSpace(-1);
    QVERIFY(f.setInterleave(1000));
    f.expect({success});
    {
        ImportForm form(f.runtime, f.config);
        QVERIFY(f.run(form));
        f.rt.dialogs.verifyDone();
    }
    QCOMPARE(f.fileCount(), 20000);
    QCOMPARE(f.categoryCount(), 20);
    QCOMPARE(f.categories().front(), QStringLiteral("Group 000 |/g/000"));
    QCOMPARE(f.files({"/g/019"}).size(), 1000);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        QCOMPARE(f.integrity(t), QStringLiteral("ok"));
    f.verifyStamped();
}

void ImportInterferenceTest::rowsRemovedBehindTheImport_data()
{
    QTest::addColumn<QStringList>("sql"); // table file, then its statement; again
    QTest::addColumn<QString>("removed");
    const QString files = "DELETE FROM FILES WHERE \"Source Name\" = 'CICA/Windows'";
    const QString categories = "DELETE FROM CTGRY WHERE \"Source Name\" = 'CICA/Windows'";
    // What an older program's Clean does, files first.
    QTest::newRow("its files and categories") << QStringList{"FILES.DB", files, "CTGRY.DB", categories} << "both";
    QTest::newRow("its categories, the files left") << QStringList{"CTGRY.DB", categories} << "categories";
    QTest::newRow("its files, the categories left") << QStringList{"FILES.DB", files} << "files";
    // Another program's commits that remove none of its rows: success.
    QTest::newRow("rows of another source added")
        << QStringList{"CTGRY.DB", "INSERT INTO CTGRY VALUES ('SimTel/Win3', 'Other', '/o', '')", "FILES.DB",
                       "INSERT INTO FILES VALUES ('SimTel/Win3', '/o', '', 'O.ZIP', 0, 'Other')"}
        << "none";
}

void ImportInterferenceTest::rowsRemovedBehindTheImport()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, removed);
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("the sqlite3 program is not installed");
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100));
    constexpr int groups = 20;
    QVERIFY(f.writeIndex(groupedIndex(groups, 1000)));
    QVERIFY(f.writeSettings());

    RecordingScreen screen;
    ImportDriver driver(f.runtime, f.config, screen);
    driver.setTickBudget(0); // one step a tick
    driver.openForm();
    driver.openPage();
    for (int tick = 0; tick < 30; ++tick)
        driver.tick();
    // The step after half a second of work commits, and the next one has
    // not begun: the tables are free for another program.
    QTest::qWait(int(ImportSession::defaultCommitIntervalMs) + 100);
    driver.tick();
    QVERIFY(!driver.isClosed());
    for (const QString &table : {QStringLiteral("FILES.DB"), QStringLiteral("CTGRY.DB")}) {
        Database probe;
        QVERIFY(probe.open(f.cica() + "/" + table, SQLITE_OPEN_READWRITE));
        QVERIFY2(probe.exec("BEGIN IMMEDIATE"), "the import's transaction is still open");
        QVERIFY(probe.exec("ROLLBACK"));
    }
    // Categories stored, the last of them still being filled.
    const qint64 stored = f.categoryCount();
    QVERIFY(stored > 1 && stored < groups);
    for (qsizetype i = 0; i + 1 < sql.size(); i += 2) {
        QProcess other;
        other.start(QStringLiteral("sqlite3"), {f.cica() + "/" + sql[i], sql[i + 1]});
        QVERIFY(other.waitForFinished(30000));
        QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    }

    // The index is read to its end, but the catalogue does not hold it.
    const qint64 gone = removed == "files" || removed == "none" ? 0 : stored;
    const qint64 emptied = removed == "files" ? stored - 1 : 0;
    if (removed == "none")
        f.expect({success});
    else
        f.expect({stopBox("ERROR", QStringLiteral("While this import ran, another program removed rows of "
                                                  "CICA/Windows from the catalogue in '%cica': of the %1 "
                                                  "categories the import stored, %2 are gone and %3 have lost "
                                                  "their files (the first: \"Group 000 \"). The catalogue does "
                                                  "not hold the whole index; import again to complete it.")
                                       .arg(groups)
                                       .arg(gone)
                                       .arg(emptied)),
                  aborted});
    for (int ticks = 0; ticks < 10000 && !driver.isClosed(); ++ticks)
        driver.tick();
    QVERIFY(driver.isClosed());
    f.rt.dialogs.verifyDone();
    QCOMPARE(driver.state().RECORDSREAD, groups * 1002);
    f.verifyStamped();
}

QTEST_MAIN(ImportInterferenceTest)
#include "tst_importinterference.moc"
