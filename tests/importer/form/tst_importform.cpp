#include "importer/ImportDriver.h"
#include "importer/ImportForm.h"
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
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <stdexcept>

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

QList<QString> linesOf(const QByteArray &bytes)
{
    QList<QString> lines;
    for (const QByteArray &line : bytes.split('\n'))
        lines << QString::fromLatin1(line);
    return lines;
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
    QString tablePath(Table table) const { return Catalogue(config.aliases).path(table); }

    std::optional<SourceRecord> source(const QString &name = sourceName) const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return std::nullopt;
        return SourceTable(cat).findByName(name);
    }

    qint64 fileCount() const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Files))
            return -1;
        return FileTable(cat).count().value_or(-1);
    }

    qint64 categoryCount() const
    {
        Catalogue cat(config.aliases);
        if (!cat.open(Table::Category))
            return -1;
        const auto rows = CategoryTable(cat).ofSource(sourceName);
        return rows ? qint64(rows->size()) : -1;
    }

    // The text the parser's session gives for the first failing line.
    QString replayedStepError(const QByteArray &index, const QString &routine) const
    {
        Catalogue cat(config.aliases);
        cat.open(Table::Category);
        cat.open(Table::Files);
        IndexParser parser(cat, sourceName, routine, config.archiveHost);
        ImportSession session(cat, parser);
        for (const QString &line : linesOf(index))
            if (!session.handleLine(line))
                return session.errorText();
        return {};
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

void verifyAllBoxesShown(const Fixture &f)
{
    QVERIFY2(f.rt.dialogs.unmet().isEmpty(), qPrintable(f.rt.dialogs.unmet().join("; ")));
    QVERIFY2(f.rt.dialogs.mismatches().isEmpty(), qPrintable(f.rt.dialogs.mismatches().join("; ")));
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
    void interleaveZeroTicksUntilAbort();
    void sourceTableLostBeforeTheStampGivesUpdateError();
    void abortKeepsTheRowsAlreadyStored();
    void closingTheWindowIsAnAbort();
    void indexThatCannotBeOpenedEndsWithItsProblem();
    void indexWithoutPermissionEndsWithItsProblem();
    void readErrorPartWayKeepsTheRowsRead();
    void exceptionDuringAStepTakesTheErrorHandler();
    void sleepEveryNthWithoutANumberNeverYields_data();
    void sleepEveryNthWithoutANumberNeverYields();
    void modalRunYieldsEveryNthLine_data();
    void modalRunYieldsEveryNthLine();
    void zeroByteIndexEndsAtOneHundredPercent();

    void cleanup()
    {
        if (QWidget *stray = QApplication::activeModalWidget()) {
            stray->close();
            QFAIL("a modal window was left open");
        }
    }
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
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);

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
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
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
    const QString error = f.replayedStepError(index, QStringLiteral("1"));
    QVERIFY(!error.isEmpty());
    QCOMPARE(f.fileCount(), 1); // the replay stored the line before the heading
    f.rt.dialogs.expectStop(ImportDriver::errorReportTitle(), ImportDriver::errorReportText(error));
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    verifyAllBoxesShown(f);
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
    f.rt.dialogs.expectStop(ImportDriver::errorReportTitle(),
                            ImportDriver::errorReportText(f.tablePath(Table::Files)
                                                          + QStringLiteral(": the table is not open.")));
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
    QCOMPARE(f.rt.statusHistory, QStringList{QStringLiteral("Not Found")});
    QCOMPARE(form.driver().ticks(), 0);
    QVERIFY(QFile::rename(aside, sourceFile));
    QCOMPARE(f.source()->importElapsedTime, QString());
}

void ImportFormTest::interleaveZeroTicksUntilAbort()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 0));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QTRY_VERIFY_WITH_TIMEOUT(form.driver().ticks() >= 20, 20000);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(form.driver().state().RECORDSREAD, 0);
    QCOMPARE(form.driver().percent(), 0.0);

    f.rt.dialogs.expectStop(abortTitle, abortText);
    QTest::mouseClick(control<QPushButton>(form, "AbortButton"), Qt::LeftButton);
    waitForFinish(finished);
    verifyAllBoxesShown(f);
    QCOMPARE(form.driver().state().RECORDSREAD, 0);
    QCOMPARE(f.fileCount(), 0);
    verifyStamped(f);
}

void ImportFormTest::sourceTableLostBeforeTheStampGivesUpdateError()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 0));
    QVERIFY(f.writeIndex(smallIndex()));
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
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
    const qint64 read = form.driver().state().RECORDSREAD;
    QVERIFY(read < 5002);
    QCOMPARE(f.fileCount(), read - 2); // every file line read, after the two heading lines
    QCOMPARE(f.categoryCount(), 1);
    verifyStamped(f);
}

void ImportFormTest::closingTheWindowIsAnAbort()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 0));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    QTRY_VERIFY_WITH_TIMEOUT(form.driver().ticks() >= 2, 20000);
    f.rt.dialogs.expectStop(abortTitle, abortText);
    QVERIFY(!form.close()); // refused: the next tick runs the closing sequence
    waitForFinish(finished);
    verifyAllBoxesShown(f);
    verifyStamped(f);
}

void ImportFormTest::indexThatCannotBeOpenedEndsWithItsProblem()
{
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(QDir().mkpath(f.indexPath())); // a directory under the index file's name
    QVERIFY(f.writeSettings());
    IndexFileReader probe;
    QVERIFY(!probe.open(f.indexPath()));
    QVERIFY(probe.errorText().contains(f.indexPath()));
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"), probe.errorText());
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    verifyAllBoxesShown(f);
    QCOMPARE(form.driver().ticks(), 0);
    verifyStamped(f);
}

void ImportFormTest::indexWithoutPermissionEndsWithItsProblem()
{
    if (geteuid() == 0)
        QSKIP("root reads every file");
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(QFile::setPermissions(f.indexPath(), QFile::WriteOwner));
    QVERIFY(f.writeSettings());
    IndexFileReader probe;
    QVERIFY(!probe.open(f.indexPath()));
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"), probe.errorText());
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    verifyAllBoxesShown(f);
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
    FailingLines probe(index, good);
    QVERIFY(probe.open(f.indexPath()));
    QString line;
    while (probe.readLine(line)) {
    }
    QVERIFY(probe.errorText().contains(f.indexPath()));
    f.rt.dialogs.expectStop(QStringLiteral("ERROR"), probe.errorText());
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    form.driver().setIndexLinesFactory([&] { return std::make_unique<FailingLines>(index, good); });
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    verifyAllBoxesShown(f);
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
    f.rt.dialogs.expectStop(ImportDriver::errorReportTitle(),
                            ImportDriver::errorReportText(QStringLiteral("the disk is on fire")));
    f.rt.dialogs.expectStop(importErrorTitle, importErrorText);
    f.rt.dialogs.expectStop(abortTitle, abortText);

    ImportForm form(f.runtime, f.config);
    form.driver().setIndexLinesFactory([] { return std::make_unique<ThrowingLines>(); });
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    waitForFinish(finished);
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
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
    waitForFinish(finished);
    verifyAllBoxesShown(f);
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
    verifyAllBoxesShown(f);
    QCOMPARE(form.driver().state().FILESIZE, 0);
    QCOMPARE(form.driver().state().RECORDSREAD, 1);
    QCOMPARE(control<QLabel>(form, "Percent")->text(), QStringLiteral("100.0%"));
    QCOMPARE(control<QFrame>(form, "Box")->width(), control<QWidget>(form, "Background")->width());
    QCOMPARE(f.fileCount(), 0);
    verifyStamped(f);
}

QTEST_MAIN(ImportFormTest)
#include "tst_importform.moc"
