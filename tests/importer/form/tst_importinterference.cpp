#include "FullDiskVfs.h"
#include "ImportFormFixture.h"

#include "importer/ImportLock.h"

#include <QProcess>

#include <optional>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// import_lock_holder: another program's import, as far as the lock goes.
class LockHolder {
public:
    explicit LockHolder(const QString &cica) { process_.start(QStringLiteral(LOCK_HOLDER), {cica}); }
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
        holder.emplace(f.cica());
        QVERIFY(holder->holding());
        if (other == "killed")
            QVERIFY(holder->kill());
        else if (other == "ended")
            QVERIFY(holder->release());
    }
    QVERIFY(other == "no lock" || QFileInfo(QDir(f.cica()).filePath(ImportLock::fileName())).isFile());
    if (refused)
        f.expect({stopBox("ERROR", "Another import into the catalogue in '%cica' is running. Wait until it has ended, then import again."),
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

QTEST_MAIN(ImportInterferenceTest)
#include "tst_importinterference.moc"
