#include "FullDiskVfs.h"

#include "importer/ImportDriver.h"
#include "importer/ImportForm.h"
#include "importer/ImportLock.h"
#include "importer/ImportSession.h"
#include "importer/IndexFileReader.h"
#include "importer/IndexParser.h"

#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/FileTable.h"
#include "catalogue/SourceTable.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <stdexcept>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarnwick;
using tarnwick::testing::ScriptedRuntime;

namespace {
const QString sourceName = QStringLiteral("CICA/Windows");
const QString sourceDescription = QStringLiteral("CICA Windows Internet Site");
const QString indexName = QStringLiteral("cicaindx.txt");
const QString abortTitle = QStringLiteral("Import Aborted");
const QString abortText = QStringLiteral("Warning: You have aborted the file import procedure.");
const QString importErrorTitle = QStringLiteral("Import Error");
const QString importErrorText = QStringLiteral("File import failed.");
const QString runtimeErrorTitle = QStringLiteral("Run-time Error");
// The error handler's box around the error text.
QString runtimeErrorText(const QString &error)
{
    return QStringLiteral("top\n\n") + error + QStringLiteral("\n\nbottom");
}
const QString updateErrorTitle = QStringLiteral("Update Error");
const QString updateErrorText =
    QStringLiteral("Unable to update the source database with the date and time of import.");
// The clock moves 5 seconds at each reading: start and end of the run.
const QString elapsed = QStringLiteral("00:00:05");
const QDate today(1996, 1, 15);

QString successText()
{
    return QStringLiteral("Refernce Data were imported successfully\n\nImport Time = ") + elapsed;
}

QByteArray smallIndex()
{
    QFile f(QFINDTESTDATA("small.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A heading group and then fileLines file lines: fileLines + 2 lines in all.
QByteArray generatedIndex(int fileLines)
{
    QByteArray out = "** Index of Big Things in ~/ftp/pub/win3/big\n"
                     "** Last Updated: 12/18/95 10:00\n";
    for (int i = 0; i < fileLines; ++i)
        out += QByteArray("F") + QByteArray::number(i).rightJustified(7, '0')
            + ".ZIP 951218 Generated file " + QByteArray::number(i) + "\n";
    return out;
}

struct Fixture {
    QTemporaryDir dir;
    Configuration config;
    ScriptedRuntime rt;
    Runtime runtime = rt.runtime();

    Fixture()
    {
        config.aliases = Aliases(dir.filePath("cica"), dir.filePath("priv"));
        config.archiveHost = defaultArchiveHost();
        QDir().mkpath(config.aliases.cica());
        QDir().mkpath(config.aliases.priv());
        rt.clock.setTime(QTime(10, 0, 0));
        rt.clock.setStepSeconds(5);
        rt.clock.setToday(today);
    }
    // Every scripted box came as scripted, and no modal window is left open.
    ~Fixture() { rt.dialogs.verifyDone(); }

    // SOURCE.DB with the one source, and the two tables the import writes.
    bool setUp(const QString &routine = QStringLiteral("1"), int interleave = 100,
               const QString &importName = indexName, bool withCategories = true,
               bool withFiles = true)
    {
        Catalogue cat(config.aliases);
        if (!cat.create(Table::Source) || !cat.open(Table::Source))
            return false;
        SourceRecord other;
        other.sourceName = QStringLiteral("SimTel/Win3");
        other.sourceDescription = QStringLiteral("SimTel Windows Archive");
        other.importName = QStringLiteral("simtelix.txt");
        other.importRoutine = QStringLiteral("2");
        other.importInterleave = 100;
        SourceRecord r;
        r.sourceName = sourceName;
        r.sourceDescription = sourceDescription;
        r.importName = importName;
        r.importRoutine = routine;
        r.importInterleave = interleave;
        SourceTable sources(cat);
        if (!sources.append(other) || !sources.append(r))
            return false;
        if (withCategories && !cat.create(Table::Category))
            return false;
        if (withFiles && !cat.create(Table::Files))
            return false;
        return true;
    }

    bool writeIndex(const QByteArray &bytes, const QString &name = indexName)
    {
        QFile f(config.aliases.filePath(":cica:", name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    bool writeSettings(const QString &yieldStatus = QStringLiteral("True"),
                       const QString &sleepEveryNth = QStringLiteral("250"))
    {
        return writeImportINI(config.aliases.settingsFile(), QStringLiteral("Import"), yieldStatus,
                              sourceName, sleepEveryNth, sourceDescription);
    }

    QString indexPath() const { return config.aliases.filePath(":cica:", indexName); }
    QString tablePath(Table table) const
    {
        static const QString names[] = {"SOURCE.DB", "CTGRY.DB", "FILES.DB"};
        return config.aliases.cica() + u'/' + names[int(table)];
    }

    std::optional<SourceRecord> source(const QString &name = sourceName) const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return std::nullopt;
        return SourceTable(cat).findByName(name).record();
    }

    qint64 fileCount() const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Files))
            return -1;
        return FileTable(cat).count().value_or(-1);
    }

    // "Category Name|Path Name" of the source, in key order.
    QStringList categories() const
    {
        Catalogue cat(config.aliases);
        QStringList rows;
        if (cat.open(Table::Category))
            if (const auto records = CategoryTable(cat).ofSource(sourceName))
                for (const CategoryRecord &r : *records)
                    rows << r.categoryName + u'|' + r.pathName;
        return rows;
    }

    // "Path Name|File Name|Description" of the files under these paths.
    QStringList files(const QStringList &paths) const
    {
        Catalogue cat(config.aliases);
        QStringList rows;
        if (cat.open(Table::Files))
            for (const QString &path : paths)
                if (const auto records = FileTable(cat).ofCategory(sourceName, path))
                    for (const FileRecord &r : *records)
                        rows << r.pathName + u'|' + r.fileName + u'|' + r.description;
        rows.sort();
        return rows;
    }

    bool setInterleave(int interleave)
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return false;
        Statement update = cat.database().prepare(
            "UPDATE source.SOURCE SET \"Import Interleave\" = ?1 WHERE \"Source Name\" = ?2");
        update.bind(1, qint64(interleave)).bind(2, sourceName);
        return update.run() && cat.database().changes() == 1;
    }

    QString integrity(Table table) const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(table))
            return cat.lastError();
        const QByteArray sql = "PRAGMA " + QByteArray(tableSchemaName(table)) + ".integrity_check";
        Statement check = cat.database().prepare(sql.constData());
        return check.step() == SQLITE_ROW ? check.text(0) : cat.database().errorText();
    }

    qint64 categoryCount() const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Category))
            return -1;
        const auto rows = CategoryTable(cat).ofSource(sourceName);
        return rows ? qint64(rows->size()) : -1;
    }
};

void waitForFinish(QSignalSpy &finished)
{
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
}

void verifyStamped(const Fixture &f)
{
    const auto record = f.source();
    QVERIFY(record);
    QCOMPARE(record->importElapsedTime, elapsed);
    QCOMPARE(record->lastImportDate, today);
    // The other source's record is left alone.
    const auto other = f.source(QStringLiteral("SimTel/Win3"));
    QVERIFY(other);
    QCOMPARE(other->importElapsedTime, QString());
    QVERIFY(!other->lastImportDate.isValid());
}

template <typename T> T *control(ImportForm &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

// Reads through a device that gives up after `good` bytes, as a failing disk does.
class FailingDevice final : public QIODevice {
public:
    FailingDevice(QByteArray bytes, qint64 good) : bytes_(std::move(bytes)), good_(good) {}
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (at >= good_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(maxSize, good_ - at);
        memcpy(data, bytes_.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 good_;
};

class FailingLines final : public IndexLines {
public:
    FailingLines(QByteArray bytes, qint64 good) : device_(std::move(bytes), good) {}
    bool open(const QString &path) override
    {
        device_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return reader_.open(&device_, path);
    }
    void close() override { reader_.close(); }
    bool readLine(QString &line) override { return reader_.readLine(line); }
    bool atEnd() const override { return reader_.atEnd(); }
    qint64 position() const override { return reader_.position(); }
    qint64 size() const override { return reader_.size(); }
    QString errorText() const override { return reader_.errorText(); }

private:
    FailingDevice device_;
    IndexFileReader reader_;
};

// The real reader on the real file; after each line `step` runs, until it
// says it has done its part (another program changes the file, the disk
// fills up).
class ChangingLines final : public IndexLines {
public:
    explicit ChangingLines(std::function<bool()> step) : step_(std::move(step)) {}
    bool open(const QString &path) override { return reader_.open(path); }
    void close() override { reader_.close(); }
    bool readLine(QString &line) override
    {
        const bool ok = reader_.readLine(line);
        if (!done_)
            done_ = step_();
        return ok;
    }
    bool atEnd() const override { return reader_.atEnd(); }
    qint64 position() const override { return reader_.position(); }
    qint64 size() const override { return reader_.size(); }
    QString errorText() const override { return reader_.errorText(); }

private:
    std::function<bool()> step_;
    IndexFileReader reader_;
    bool done_ = false;
};

// import_lock_holder: another program's import, as far as the lock goes.
class LockHolder {
public:
    explicit LockHolder(const QString &cica)
    {
        process_.start(QStringLiteral(LOCK_HOLDER), {cica});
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

// heading groups of `files` file lines each, under /g/NNN.
QByteArray groupedIndex(int groups, int files)
{
    QByteArray out;
    for (int g = 0; g < groups; ++g) {
        const QByteArray n = QByteArray::number(g).rightJustified(3, '0');
        out += "** Index of Group " + n + " in ~/g/" + n + "\n** Last Updated: 12/18/95 10:00\n";
        for (int i = 0; i < files; ++i)
            out += "G" + n + QByteArray::number(i).rightJustified(4, '0') + ".ZIP 951218 File " +
                   QByteArray::number(i) + " of group " + n + "\n";
    }
    return out;
}

// A reader whose third line throws.
class ThrowingLines final : public IndexLines {
public:
    bool open(const QString &path) override { return reader_.open(path); }
    void close() override { reader_.close(); }
    bool readLine(QString &line) override
    {
        if (++reads_ == 3)
            throw std::runtime_error("the disk is on fire");
        return reader_.readLine(line);
    }
    bool atEnd() const override { return reader_.atEnd(); }
    qint64 position() const override { return reader_.position(); }
    qint64 size() const override { return reader_.size(); }
    QString errorText() const override { return reader_.errorText(); }

private:
    IndexFileReader reader_;
    int reads_ = 0;
};

// The window as the driver sees it, recorded, for stepping the driver by hand.
class RecordingScreen final : public ImportScreen {
public:
    QStringList timer;
    bool modal = false;
    bool timerRunning = false;
    bool hidden = false;
    int handedBack = 0;
    QString title;
    QSize box{-1, -1};
    bool boxVisible = true;
    int boxColour = 0;
    QList<double> percents;

    void setModal(bool m) override { modal = m; }
    void setTitle(const QString &t) override { title = t; }
    void setDescription(const QString &) override {}
    QSize backgroundSize() const override { return {380, 30}; }
    void resetBox() override
    {
        box = QSize(0, 0);
        boxVisible = false;
    }
    void setBoxColour(int colour) override { boxColour = colour; }
    void showBox(int width, int height) override
    {
        box = QSize(width, height);
        boxVisible = true;
    }
    void setPercent(double fraction) override { percents << fraction; }
    void setCategoryShown(const QString &) override {}
    void setFileNameRead(const QString &) override {}
    void setSleepEvery(const QString &) override {}
    void showYieldPicture(bool) override {}
    void startTimer(int milliseconds) override
    {
        timer << QStringLiteral("start %1").arg(milliseconds);
        timerRunning = true;
    }
    void stopTimer() override
    {
        timer << QStringLiteral("stop");
        timerRunning = false;
    }
    void yieldOnce() override {}
    void bringToTop() override {}
    void hideWindow() override { hidden = true; }
    void handBack() override { ++handedBack; }
};
} // namespace

class ImportFormTest : public QObject {
    Q_OBJECT
private slots:
    void screenHasItsControls();
    void driverStepsByHand();
    void successfulImportStoresRowsAndStampsTheSource();
    void routinesThreeToSixReadToTheEnd_data();
    void routinesThreeToSixReadToTheEnd();
    void undefinedRoutineStopsAtTheFirstLine_data();
    void undefinedRoutineStopsAtTheFirstLine();
    void blankRoutineClosesDuringOpening();
    void missingIndexFileNamesTheFullPath_data();
    void missingIndexFileNamesTheFullPath();
    void categoryTableMissingShowsNotFoundOnTheStatusLine();
    void categoryTableMissingFailsAtTheFirstCategory();
    void filesTableMissingEndsInTheErrorHandler();
    void sourceTableLostDuringOpening();
    void interleaveBelowOneUsesTheDefault_data();
    void interleaveBelowOneUsesTheDefault();
    void sourceTableLostBeforeTheStampGivesUpdateError();
    void abortKeepsTheRowsAlreadyStored();
    void closingTheWindowIsAnAbort();
    void oddIndexFileEndsWithItsProblem_data();
    void oddIndexFileEndsWithItsProblem();
    void indexContents_data();
    void indexContents();
    void indexChangedWhileRead_data();
    void indexChangedWhileRead();
    void secondImportOfTheCatalogue_data();
    void secondImportOfTheCatalogue();
    void fullDiskStopsAndTheNextImportCompletes();
    void readErrorPartWayKeepsTheRowsRead();
    void exceptionDuringAStepTakesTheErrorHandler();
    void sleepEveryNthWithoutANumberNeverYields_data();
    void sleepEveryNthWithoutANumberNeverYields();
    void modalRunYieldsEveryNthLine_data();
    void modalRunYieldsEveryNthLine();
    void zeroByteIndexEndsAtOneHundredPercent();
};

void ImportFormTest::screenHasItsControls()
{
    Fixture f;
    ImportForm form(f.runtime, f.config);
    QCOMPARE(form.windowTitle(), QStringLiteral("Import Progress"));
    for (const char *name : {"Description", "Background", "Box", "Percent", "DescriptionDisplay",
                             "FileNameRead", "AbortButton", "NoYieldBMP", "YieldBMP", "SleepEvery"})
        QVERIFY2(form.findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(form.width(), qRound(4.0 * form.logicalDpiX()));
    QCOMPARE(form.height(), qRound(1.9 * form.logicalDpiY()));

    auto *abort = control<QPushButton>(form, "AbortButton");
    QCOMPARE(abort->text(), QStringLiteral("Abort"));
    QVERIFY(!abort->icon().isNull());
    auto *box = control<QFrame>(form, "Box");
    QVERIFY(box->isHidden());
    QCOMPARE(box->size(), QSize(0, 0));
    QCOMPARE(box->parentWidget(), control<QWidget>(form, "Background"));
    QCOMPARE(control<QLabel>(form, "Percent")->parentWidget(), control<QWidget>(form, "Background"));
    QCOMPARE(control<QLabel>(form, "SleepEvery")->parentWidget(), control<QWidget>(form, "YieldBMP"));
    QVERIFY(control<QWidget>(form, "NoYieldBMP")->isHidden());
    QVERIFY(control<QWidget>(form, "YieldBMP")->isHidden());
}

void ImportFormTest::driverStepsByHand()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 3));
    const QByteArray index = smallIndex();
    QVERIFY(f.writeIndex(index));
    QVERIFY(f.writeSettings(QStringLiteral("False")));
    RecordingScreen screen;
    ImportDriver driver(f.runtime, f.config, screen);

    driver.openForm();
    QVERIFY(screen.modal);
    driver.openPage();
    QCOMPARE(screen.title, sourceDescription);
    QCOMPARE(screen.boxColour, 65535);
    QVERIFY(!screen.boxVisible);
    QCOMPARE(driver.state().WIDTH, 380);
    QCOMPARE(driver.state().HEIGHT, 30);
    QCOMPARE(driver.state().FILESIZE, index.size());
    QCOMPARE(screen.timer, QStringList{QStringLiteral("start 1")});

    // One step of three lines; the timer is off while it runs.
    screen.timer.clear();
    driver.tick();
    QCOMPARE(screen.timer, (QStringList{"stop", "stop", "start 1"}));
    QCOMPARE(driver.state().RECORDSREAD, 3);
    const qint64 read = index.indexOf("clock20"); // the bytes of the first three lines
    const double expected = std::round(double(read) / index.size() * 100.0) / 100.0;
    QCOMPARE(driver.percent(), expected);
    QCOMPARE(screen.box, QSize(int(std::lround(380 * expected)), 30));
    QVERIFY(screen.boxVisible);
    QCOMPARE(driver.yieldsAt(), QList<qint64>{0});

    // Abort between steps: the next tick closes without reading on.
    driver.abort();
    f.rt.dialogs.expectStop(abortTitle, abortText);
    driver.tick();
    f.rt.dialogs.verifyDone();
    QVERIFY(driver.isClosed());
    QVERIFY(!screen.timerRunning);
    QVERIFY(screen.hidden);
    QCOMPARE(screen.handedBack, 1);
    QCOMPARE(driver.state().RECORDSREAD, 3);
    QCOMPARE(f.fileCount(), 1);
    verifyStamped(f);

    driver.tick(); // a late tick after the close does nothing
    QCOMPARE(screen.handedBack, 1);
}

void ImportFormTest::successfulImportStoresRowsAndStampsTheSource()
{
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QCOMPARE(form.windowTitle(), sourceDescription);
    QCOMPARE(form.windowModality(), Qt::NonModal);
    QVERIFY(form.isVisible());
    waitForFinish(finished);
    QVERIFY(form.isFinished());
    QVERIFY(form.isHidden());
    f.rt.dialogs.verifyDone();

    QCOMPARE(f.fileCount(), 5);
    QCOMPARE(f.categoryCount(), 2);
    verifyStamped(f);
    QVERIFY(!f.rt.statusHistory.contains(QStringLiteral("Not Found")));

    const ImportDriver &driver = form.driver();
    QCOMPARE(driver.state().RECORDSREAD, 9);
    QCOMPARE(driver.state().IMPORTROUTINE, QStringLiteral("1"));
    QCOMPARE(driver.state().IMPORTINTERLEAVE, 100);
    QCOMPARE(driver.state().PATHNAME, f.indexPath());
    QCOMPARE(driver.state().ASCII_PATHNAME, f.tablePath(Table::Category));

    QCOMPARE(control<QLabel>(form, "Description")->text(),
             QStringLiteral("Importing to Reference Database. \n From ") + f.indexPath());
    auto *percent = control<QLabel>(form, "Percent");
    QCOMPARE(percent->property("value").toDouble(), 1.0);
    QCOMPARE(percent->text(), QStringLiteral("100.0%"));
    auto *box = control<QFrame>(form, "Box");
    QVERIFY(!box->isHidden());
    QCOMPARE(box->geometry(), QRect(QPoint(0, 0), control<QWidget>(form, "Background")->size()));
    QCOMPARE(box->property("colour").toInt(), 65535);
    QCOMPARE(box->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(control<QLabel>(form, "SleepEvery")->text(), QStringLiteral("250"));
    QVERIFY(!control<QWidget>(form, "YieldBMP")->isHidden());
    QVERIFY(control<QWidget>(form, "NoYieldBMP")->isHidden());
    QCOMPARE(control<QLabel>(form, "DescriptionDisplay")->text(), QStringLiteral("Games "));
    QCOMPARE(control<QLabel>(form, "FileNameRead")->text(), QStringLiteral("mines2.zip"));
    QVERIFY(driver.yieldsAt().isEmpty());
}

void ImportFormTest::routinesThreeToSixReadToTheEnd_data()
{
    QTest::addColumn<QString>("routine");
    for (const char *r : {"3", "4", "5", "6"})
        QTest::newRow(r) << QString::fromLatin1(r);
}

void ImportFormTest::routinesThreeToSixReadToTheEnd()
{
    QFETCH(QString, routine);
    Fixture f;
    QVERIFY(f.setUp(routine, 4));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().state().RECORDSREAD, 9);
    QCOMPARE(form.driver().percent(), 1.0);
    QCOMPARE(f.fileCount(), 0);
    QCOMPARE(f.categoryCount(), 0);
    verifyStamped(f);
}

void ImportFormTest::undefinedRoutineStopsAtTheFirstLine_data()
{
    QTest::addColumn<QString>("routine");
    QTest::newRow("7") << QStringLiteral("7");
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("not a number") << QStringLiteral("one");
}

void ImportFormTest::undefinedRoutineStopsAtTheFirstLine()
{
    QFETCH(QString, routine);
    Fixture f;
    QVERIFY(f.setUp(routine));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectStop(QStringLiteral("Fatal Error"),
                            QStringLiteral("The Import Routine number is undefined or illegal."));
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().state().RECORDSREAD, 1);
    QCOMPARE(form.driver().ticks(), 2); // the step, then the close
    QCOMPARE(f.fileCount(), 0);
    verifyStamped(f);
}

void ImportFormTest::blankRoutineClosesDuringOpening()
{
    Fixture f;
    QVERIFY(f.setUp(QString()));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QVERIFY(form.driver().isClosed()); // already during start()
    QCOMPARE(finished.count(), 0);     // handed back through the event loop
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().ticks(), 0);
    QCOMPARE(form.driver().state().RECORDSREAD, 0);
    QCOMPARE(f.fileCount(), 0);
    verifyStamped(f);
}

void ImportFormTest::missingIndexFileNamesTheFullPath_data()
{
    QTest::addColumn<QString>("importName");
    QTest::newRow("no such file") << indexName;
    QTest::newRow("blank Import Name") << QString();
}

void ImportFormTest::missingIndexFileNamesTheFullPath()
{
    QFETCH(QString, importName);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100, importName));
    QVERIFY(f.writeSettings());
    const QString path = importName.isEmpty() ? f.config.aliases.cica() + QLatin1Char('/')
                                              : f.indexPath();
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"),
                            QStringLiteral("Import file '") + path + QStringLiteral("' not found."));
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().ticks(), 0);
    verifyStamped(f);
}

void ImportFormTest::categoryTableMissingShowsNotFoundOnTheStatusLine()
{
    // Routine 3 never touches CTGRY.DB, so the run goes on to its end.
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("3"), 100, indexName, false));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.rt.statusHistory, QStringList{QStringLiteral("Not Found")});
    verifyStamped(f);
}

void ImportFormTest::categoryTableMissingFailsAtTheFirstCategory()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100, indexName, false));
    const QByteArray index = "BEFORE.ZIP   951201 Listed before any heading\n" + smallIndex();
    QVERIFY(f.writeIndex(index));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectStop(runtimeErrorTitle, runtimeErrorText("no such table: ctgry.CTGRY"));
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.rt.statusHistory, QStringList{QStringLiteral("Not Found")});
    QCOMPARE(form.driver().state().RECORDSREAD, 4); // fails at the first file line of a heading
    QCOMPARE(f.fileCount(), 1);
    verifyStamped(f);
}

void ImportFormTest::filesTableMissingEndsInTheErrorHandler()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100, indexName, true, false));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectStop(QStringLiteral("Not Found"), QStringLiteral(":cica:files.db"));
    f.rt.dialogs.expectStop(runtimeErrorTitle,
                            runtimeErrorText(f.tablePath(Table::Files) + ": the table is not open."));
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().ticks(), 0);
    QCOMPARE(f.categoryCount(), 0);
    verifyStamped(f);
}

void ImportFormTest::sourceTableLostDuringOpening()
{
    // SOURCE.DB gives the index file's name, then is gone when the routine
    // number is looked up; nor is it back for the stamp.
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100, indexName, false));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    const QString sourceFile = f.tablePath(Table::Source);
    const QString aside = f.dir.filePath("SOURCE.DB.aside");
    connect(&f.rt.status, &StatusLine::changed, this, [&](const QString &) {
        QVERIFY(QFile::rename(sourceFile, aside));
    });
    f.rt.dialogs.expectStop(QStringLiteral("Fatal Error"),
                            QStringLiteral("Unable to locate the import routine identifier."));
    f.rt.dialogs.expectStop(abortTitle, abortText);
    f.rt.dialogs.expectInformation(updateErrorTitle, updateErrorText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.rt.statusHistory, QStringList{QStringLiteral("Not Found")});
    QCOMPARE(form.driver().ticks(), 0);
    QVERIFY(QFile::rename(aside, sourceFile));
    QCOMPARE(f.source()->importElapsedTime, QString());
}

void ImportFormTest::interleaveBelowOneUsesTheDefault_data()
{
    QTest::addColumn<int>("interleave");
    QTest::addColumn<QString>("status");
    // 0 is the column's default: a source added by hand without the field.
    QTest::newRow("0") << 0
                       << "Import Interleave of CICA/Windows is 0: 100 lines are read per work step.";
    QTest::newRow("negative") << -5
                              << "Import Interleave of CICA/Windows is -5: 100 lines are read per work step.";
}

void ImportFormTest::interleaveBelowOneUsesTheDefault()
{
    QFETCH(int, interleave);
    QFETCH(QString, status);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), interleave));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.rt.statusHistory, QStringList{status});
    QCOMPARE(form.driver().state().IMPORTINTERLEAVE, 100);
    QCOMPARE(form.driver().state().RECORDSREAD, 9);
    QCOMPARE(form.driver().ticks(), 2); // one step of all nine lines, then the close
    QCOMPARE(f.fileCount(), 5);
    verifyStamped(f);
}

void ImportFormTest::sourceTableLostBeforeTheStampGivesUpdateError()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 1));
    QVERIFY(f.writeIndex(generatedIndex(20000)));
    QVERIFY(f.writeSettings());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QTRY_VERIFY_WITH_TIMEOUT(form.driver().ticks() >= 3, 20000);
    QVERIFY(QFile::remove(f.tablePath(Table::Source)));
    f.rt.dialogs.expectStop(abortTitle, abortText);
    f.rt.dialogs.expectInformation(updateErrorTitle, updateErrorText);
    QTest::mouseClick(control<QPushButton>(form, "AbortButton"), Qt::LeftButton);
    waitForFinish(finished);
}

void ImportFormTest::abortKeepsTheRowsAlreadyStored()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 1));
    QVERIFY(f.writeIndex(generatedIndex(5000)));
    QVERIFY(f.writeSettings());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QTRY_VERIFY_WITH_TIMEOUT(form.driver().state().RECORDSREAD >= 20, 20000);
    f.rt.dialogs.expectStop(abortTitle, abortText);
    QTest::mouseClick(control<QPushButton>(form, "AbortButton"), Qt::LeftButton);
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    const qint64 read = form.driver().state().RECORDSREAD;
    QVERIFY(read < 5002);
    QCOMPARE(f.fileCount(), read - 2); // every file line read, after the two heading lines
    QCOMPARE(f.categoryCount(), 1);
    verifyStamped(f);
}

void ImportFormTest::closingTheWindowIsAnAbort()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 1));
    QVERIFY(f.writeIndex(generatedIndex(20000)));
    QVERIFY(f.writeSettings());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QTRY_VERIFY_WITH_TIMEOUT(form.driver().ticks() >= 2, 20000);
    f.rt.dialogs.expectStop(abortTitle, abortText);
    QVERIFY(!form.close()); // refused: the next tick runs the closing sequence
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    verifyStamped(f);
}

void ImportFormTest::oddIndexFileEndsWithItsProblem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("directory") << "directory" << "it is a directory";
    // Before, the program hung in open() and no window came.
    QTest::newRow("FIFO") << "fifo" << "it is a named pipe (FIFO), not a regular file";
    QTest::newRow("socket") << "socket" << "it is a socket, not a regular file";
    QTest::newRow("device, through a link") << "device" << "it is a character device, not a regular file";
    QTest::newRow("no permission") << "unreadable" << "Permission denied";
}

void ImportFormTest::oddIndexFileEndsWithItsProblem()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    if (kind == "unreadable" && geteuid() == 0)
        QSKIP("root reads every file");
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeSettings());
    const QString path = f.indexPath();
    const QByteArray native = QFile::encodeName(path);
    int socketFd = -1;
    if (kind == "directory") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == "socket") {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == "device") {
        QVERIFY(QFile::link("/dev/null", path));
    } else if (kind == "unreadable") {
        QVERIFY(f.writeIndex(smallIndex()));
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"),
                            "The index file '" + path + "' cannot be read: " + problem + ".");
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    if (socketFd >= 0)
        ::close(socketFd);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().ticks(), 0);
    QCOMPARE(f.fileCount(), 0);
    verifyStamped(f);
}

void ImportFormTest::indexContents_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("files");
    // Empty for a run that reads the whole file; otherwise the "ERROR" box's
    // text, %1 standing for the index file's path.
    QTest::addColumn<QString>("stop");

    const QByteArray small = smallIndex();
    const QStringList smallCategories{"Desktop Utilities |/ftp/pub/win3/desktop",
                                      "Games |/ftp/pub/win3/games"};
    const QStringList smallFiles{"/ftp/pub/win3/desktop|DESKTOP1.ZIP|A desktop utility",
                                 "/ftp/pub/win3/desktop|clock20.zip|Analog clock",
                                 "/ftp/pub/win3/games|cards.zip|",
                                 "/ftp/pub/win3/games|chess4.zip|Chess with a 3D board",
                                 "/ftp/pub/win3/games|mines2.zip|Minesweeper clone"};
    QByteArray cr = small;
    cr.replace('\n', '\r');
    QByteArray crlf = small;
    crlf.replace("\n", "\r\n");
    QTest::newRow("CR line ends") << cr << smallCategories << smallFiles << QString();
    QTest::newRow("CR LF line ends") << crlf << smallCategories << smallFiles << QString();
    QTest::newRow("byte order mark") << "\xef\xbb\xbf" + small << smallCategories << smallFiles << QString();
    QTest::newRow("byte order mark and CR") << "\xef\xbb\xbf" + cr << smallCategories << smallFiles
                                            << QString();

    const QString category(300, 'C');
    const QString path = "/ftp/pub/win3/" + QString(270, 'p');
    const QString description(600, 'd');
    QTest::newRow("heading, path and description over 255 characters")
        << ("** Index of " + category + " in ~" + path + "\n** Last Updated: 12/18/95 10:00\n"
            + "LONG.ZIP     951218 " + description + "\n").toLatin1()
        << QStringList{category + " |" + path} << QStringList{path + "|LONG.ZIP|" + description}
        << QString();

    const QByteArray twoFiles = "** Index of A in ~/a\nA.ZIP 951218 x\n";
    QTest::newRow("line over 1 MiB")
        << twoFiles + "B.ZIP 951218 " + QByteArray(1024 * 1024, 'd') + "\nC.ZIP 951218 z\n"
        << QStringList{"A |/a"} << QStringList{"/a|A.ZIP|x"}
        << "The index file '%1' cannot be read: line 3 is longer than 1048576 bytes, the most an "
           "index line may hold.";
    const QByteArray half = "** " + QByteArray(500000, 'h') + "\n";
    QTest::newRow("heading group over 1 Mi characters")
        << twoFiles + half + half + half + "** Index of B in ~/b\nB.ZIP 951218 y\n" << QStringList{"A |/a"}
        << QStringList{"/a|A.ZIP|x"}
        << "The index file '%1' cannot be imported at line 5: its heading group is longer than "
           "1048576 characters, the most a heading may hold.";
}

void ImportFormTest::indexContents()
{
    QFETCH(QByteArray, index);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, files);
    QFETCH(QString, stop);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 2));
    QVERIFY(f.writeIndex(index));
    QVERIFY(f.writeSettings());
    if (stop.isEmpty()) {
        f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());
    } else {
        f.rt.dialogs.expectStop(QStringLiteral("ERROR"), stop.arg(f.indexPath()));
        f.rt.dialogs.expectStop(abortTitle, abortText);
    }

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.categories(), categories);
    QStringList paths{QString()};
    for (const QString &row : categories)
        paths << row.section(u'|', 1);
    QCOMPARE(f.files(paths), files);
    QCOMPARE(f.fileCount(), files.size());
    verifyStamped(f);
}

void ImportFormTest::indexChangedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("stop"); // %1: the path, %2: the size when the import began
    QTest::newRow("cut short in a line")
        << "cut" << "The index file '%1' was cut short while it was read: it had %2 bytes when the "
                    "import began and has 600013 now.";
    QTest::newRow("replaced") << "replace" << "The index file '%1' was replaced or removed while it was read.";
}

void ImportFormTest::indexChangedWhileRead()
{
    QFETCH(QString, change);
    QFETCH(QString, stop);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100));
    const QByteArray index = generatedIndex(30000);
    QVERIFY(index.size() > 1000000);
    QVERIFY(f.writeIndex(index));
    QVERIFY(f.writeSettings());
    const QString path = f.indexPath();
    int lines = 0;
    bool changed = false;
    // After the third line.
    auto otherProgram = [&] {
        if (++lines < 3)
            return false;
        if (change == "cut") {
            changed = QFile::resize(path, 600013);
        } else {
            const QString replacement = f.config.aliases.filePath(":cica:", "new.txt");
            changed = f.writeIndex(smallIndex(), QStringLiteral("new.txt"))
                && ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(path).constData()) == 0;
        }
        return true;
    };
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"),
                            QString(stop).replace("%1", path).replace("%2", QString::number(index.size())));
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    form.driver().setIndexLinesFactory([&] { return std::make_unique<ChangingLines>(otherProgram); });
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    QVERIFY(changed);
    f.rt.dialogs.verifyDone();
    // Every file row is a whole line read before the change, and only those.
    const qint64 read = form.driver().state().RECORDSREAD;
    QVERIFY(read > 1000);
    QVERIFY(read < 600013 / 41);
    QStringList expected;
    for (qint64 i = 0; i < read - 2; ++i)
        expected << "/ftp/pub/win3/big|F" + QString::number(i).rightJustified(7, '0') + ".ZIP|Generated file "
                        + QString::number(i);
    QCOMPARE(f.files({"/ftp/pub/win3/big"}), expected);
    QCOMPARE(f.fileCount(), read - 2);
    verifyStamped(f);
}

void ImportFormTest::secondImportOfTheCatalogue_data()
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

void ImportFormTest::secondImportOfTheCatalogue()
{
    QFETCH(QString, other);
    QFETCH(bool, refused);
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    const QString cica = f.config.aliases.cica();
    std::optional<LockHolder> holder;
    if (other == "no lock") {
        QVERIFY(QDir(cica).mkdir(ImportLock::fileName()));
    } else {
        holder.emplace(cica);
        QVERIFY(holder->holding());
        if (other == "killed")
            QVERIFY(holder->kill());
        else if (other == "ended")
            QVERIFY(holder->release());
    }
    QVERIFY(other == "no lock" || QFileInfo(QDir(cica).filePath(ImportLock::fileName())).isFile());
    if (refused) {
        f.rt.dialogs.expectStop(QStringLiteral("ERROR"),
                                "Another import into the catalogue in '" + cica
                                    + "' is running. Wait until it has ended, then import again.");
        f.rt.dialogs.expectStop(abortTitle, abortText);
    } else {
        f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());
    }

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    verifyStamped(f);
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
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());
    ImportForm again(f.runtime, f.config);
    QSignalSpy finishedAgain(&again, &ImportForm::finished);
    again.start();
    waitForFinish(finishedAgain);
    f.rt.dialogs.verifyDone();
    QCOMPARE(f.fileCount(), 5);
}

void ImportFormTest::fullDiskStopsAndTheNextImportCompletes()
{
    Fixture f;
    // Ten lines a step: the run lasts long enough for commits by time.
    QVERIFY(f.setUp(QStringLiteral("1"), 10));
    QVERIFY(f.writeIndex(groupedIndex(20, 1000)));
    QVERIFY(f.writeSettings());
    const QString cica = f.config.aliases.cica();
    FullDiskVfs disk(cica);

    // The disk fills up once some rows are stored.
    int lines = 0;
    qint64 storedWhenFull = -1;
    auto fillUp = [&] {
        if (++lines % 500 != 0 || f.fileCount() <= 0)
            return false;
        disk.setSpace(0);
        storedWhenFull = f.fileCount();
        return true;
    };
    const QString full = "The catalogue folder '" + cica
        + "' is full: database or disk is full. The rows stored before are kept; free some space "
          "there, then import again to complete the catalogue.";
    f.rt.dialogs.expectStop(QStringLiteral("Run-time Error"), "top\n\n" + full + "\n\nbottom");
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);
    // The stamp needs room too.
    f.rt.dialogs.expectInformation(updateErrorTitle, updateErrorText);
    {
        ImportForm form(f.runtime, f.config);
        form.driver().setIndexLinesFactory([&] { return std::make_unique<ChangingLines>(fillUp); });
        QSignalSpy finished(&form, &ImportForm::finished);
        form.start();
        waitForFinish(finished);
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
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());
    {
        ImportForm form(f.runtime, f.config);
        QSignalSpy finished(&form, &ImportForm::finished);
        form.start();
        waitForFinish(finished);
        f.rt.dialogs.verifyDone();
    }
    QCOMPARE(f.fileCount(), 20000);
    QCOMPARE(f.categoryCount(), 20);
    QCOMPARE(f.categories().front(), QStringLiteral("Group 000 |/g/000"));
    QCOMPARE(f.files({"/g/019"}).size(), 1000);
    for (Table t : {Table::Source, Table::Category, Table::Files})
        QCOMPARE(f.integrity(t), QStringLiteral("ok"));
    verifyStamped(f);
}

void ImportFormTest::readErrorPartWayKeepsTheRowsRead()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 3));
    const QByteArray index = smallIndex();
    QVERIFY(f.writeIndex(index));
    QVERIFY(f.writeSettings());
    // The disk fails after the first seven lines.
    qint64 good = 0;
    for (int i = 0; i < 7; ++i)
        good = index.indexOf('\n', good) + 1;
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"), "The index file '" + f.indexPath()
                                + "' cannot be read after byte " + QString::number(good)
                                + ": Input/output error.");
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    form.driver().setIndexLinesFactory([&] { return std::make_unique<FailingLines>(index, good); });
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().state().RECORDSREAD, 7);
    QCOMPARE(f.fileCount(), 3); // the file lines among the seven
    QCOMPARE(f.categoryCount(), 2);
    verifyStamped(f);
}

void ImportFormTest::exceptionDuringAStepTakesTheErrorHandler()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 1));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectStop(runtimeErrorTitle, runtimeErrorText("the disk is on fire"));
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    form.driver().setIndexLinesFactory([] { return std::make_unique<ThrowingLines>(); });
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().state().RECORDSREAD, 2);
    QCOMPARE(f.fileCount(), 0); // two heading lines: no file row yet
    verifyStamped(f);
}

void ImportFormTest::sleepEveryNthWithoutANumberNeverYields_data()
{
    QTest::addColumn<QString>("sleepEveryNth");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("blank") << QString();
    QTest::newRow("not a number") << QStringLiteral("often");
    QTest::newRow("negative") << QStringLiteral("-250");
}

void ImportFormTest::sleepEveryNthWithoutANumberNeverYields()
{
    QFETCH(QString, sleepEveryNth);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 1));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings(QStringLiteral("False"), sleepEveryNth));
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QCOMPARE(form.windowModality(), Qt::ApplicationModal);
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().sleepEvery(), 0);
    QVERIFY(form.driver().yieldsAt().isEmpty());
    QCOMPARE(control<QLabel>(form, "SleepEvery")->text(), sleepEveryNth);
    QCOMPARE(f.fileCount(), 5);
}

void ImportFormTest::modalRunYieldsEveryNthLine_data()
{
    QTest::addColumn<QString>("yieldStatus");
    QTest::addColumn<int>("interleave");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<qint64>>("yieldsAt");
    QTest::newRow("modal, 10 a step: every 25th tick")
        << QStringLiteral("False") << 10 << 1000 << QList<qint64>{0, 250, 500, 750};
    QTest::newRow("modal, 7 a step: every 250th tick")
        << QStringLiteral("False") << 7 << 3600 << QList<qint64>{0, 1750, 3500};
    QTest::newRow("normal run") << QStringLiteral("True") << 10 << 1000 << QList<qint64>{};
}

void ImportFormTest::modalRunYieldsEveryNthLine()
{
    QFETCH(QString, yieldStatus);
    QFETCH(int, interleave);
    QFETCH(int, lines);
    QFETCH(QList<qint64>, yieldsAt);
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), interleave));
    QVERIFY(f.writeIndex(generatedIndex(lines - 2)));
    QVERIFY(f.writeSettings(yieldStatus, QStringLiteral("250")));
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    const bool modal = yieldStatus == QLatin1String("False");
    QCOMPARE(form.windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
    QCOMPARE(control<QWidget>(form, "NoYieldBMP")->isHidden(), !modal);
    QCOMPARE(control<QWidget>(form, "YieldBMP")->isHidden(), modal);
    // The picture shown says in words what it tells.
    const QStringList pictures = modal ? QStringList{"NoYieldBMP"} : QStringList{"YieldBMP", "SleepEvery"};
    for (const QString &name : pictures) {
        const QWidget *picture = control<QWidget>(form, qPrintable(name));
        QVERIFY2(!picture->accessibleName().isEmpty(), qPrintable(name));
        QVERIFY2(picture->toolTip().contains(QStringLiteral("every 250 lines")), qPrintable(picture->toolTip()));
        QVERIFY2(picture->toolTip().contains(modal ? QStringLiteral("Modal run") : QStringLiteral("Normal run")),
                 qPrintable(name));
    }
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    // The closing box stood over the import window.
    QCOMPARE(f.rt.dialogs.shown().last().owner.data(), &form);
    QVERIFY(f.rt.dialogs.shown().last().ownerVisible);
    QCOMPARE(form.driver().state().RECORDSREAD, lines);
    QCOMPARE(form.driver().ticks(), (lines + interleave - 1) / interleave + 1);
    QCOMPARE(form.driver().yieldsAt(), yieldsAt);
    QCOMPARE(f.fileCount(), lines - 2);
}

void ImportFormTest::zeroByteIndexEndsAtOneHundredPercent()
{
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeIndex(QByteArray()));
    QVERIFY(f.writeSettings());
    f.rt.dialogs.expectInformation(QStringLiteral("Import"), successText());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    f.rt.dialogs.verifyDone();
    QCOMPARE(form.driver().state().FILESIZE, 0);
    QCOMPARE(form.driver().state().RECORDSREAD, 1);
    QCOMPARE(control<QLabel>(form, "Percent")->text(), QStringLiteral("100.0%"));
    QCOMPARE(control<QFrame>(form, "Box")->width(), control<QWidget>(form, "Background")->width());
    QCOMPARE(f.fileCount(), 0);
    verifyStamped(f);
}

QTEST_MAIN(ImportFormTest)
#include "tst_importform.moc"
