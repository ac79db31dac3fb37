#pragma once

#include "importer/ImportDriver.h"
#include "importer/ImportForm.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <stdexcept>

namespace tarnwick::testing {

inline const QString sourceName = QStringLiteral("CICA/Windows");
inline const QString sourceDescription = QStringLiteral("CICA Windows Internet Site");
inline const QString indexName = QStringLiteral("cicaindx.txt");
// The clock moves 5 seconds at each reading: start and end of the run.
inline const QString elapsed = QStringLiteral("00:00:05");
// The scripted clock's date, and so the import date that verifyStamped() expects.
inline const QDate today(1996, 1, 15);

inline Box stopBox(const QString &title, const QString &text)
{
    return Box{BoxKind::Stop, title, text};
}
inline Box informationBox(const QString &title, const QString &text)
{
    return Box{BoxKind::Information, title, text};
}
// The time in this text is `elapsed` written out. Both follow from the clock step set in Fixture,
// so the three have to change together.
inline const Box success = informationBox(
    QStringLiteral("Import"), QStringLiteral("Refernce Data were imported successfully\n\nImport Time = 00:00:05"));
inline const Box aborted = stopBox(QStringLiteral("Import Aborted"),
                                   QStringLiteral("Warning: You have aborted the file import procedure."));
inline const Box importError = stopBox(QStringLiteral("Import Error"), QStringLiteral("File import failed."));
inline const Box updateError =
    informationBox(QStringLiteral("Update Error"),
                   QStringLiteral("Unable to update the source database with the date and time of import."));
inline Box runtimeError(const QString &error)
{
    return stopBox(QStringLiteral("Run-time Error"), "top\n\n" + error + "\n\nbottom");
}

// Two headings and five files (tests/importer/form/small.txt).
inline QByteArray smallIndex()
{
    // A file that cannot be opened gives empty bytes, with no test failure raised here.
    QFile f(QFINDTESTDATA("small.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A heading group and then fileLines file lines: fileLines + 2 lines in all.
inline QByteArray generatedIndex(int fileLines)
{
    QByteArray out = "** Index of Big Things in ~/ftp/pub/win3/big\n"
                     "** Last Updated: 12/18/95 10:00\n";
    // Seven digits make each name 8+3 characters, as in F0000042.ZIP for 42, and keep names unique
    // and in text order up to 9999999.
    for (int i = 0; i < fileLines; ++i)
        out += QByteArray("F") + QByteArray::number(i).rightJustified(7, '0')
            + ".ZIP 951218 Generated file " + QByteArray::number(i) + "\n";
    return out;
}

// Null when the form has no child of both this name and this type, so check the result before
// using it.
template <typename T> T *control(ImportForm &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

// A :cica: folder with SOURCE.DB (the source and one other), the tables the
// import writes, a settings file and a scripted runtime.
struct Fixture {
    // Declared first and so destroyed last: the folder outlives the other members.
    QTemporaryDir dir;
    Configuration config;
    ScriptedRuntime rt;
    // Must stay below `rt`, as members are initialised in the order of declaration and this one is
    // made from it.
    Runtime runtime = rt.runtime();

    Fixture()
    {
        config.aliases = Aliases(dir.filePath("cica"), dir.filePath("priv"));
        config.archiveHost = defaultArchiveHost();
        QDir().mkpath(config.aliases.cica());
        QDir().mkpath(config.aliases.priv());
        rt.clock.setTime(QTime(10, 0, 0));
        // One step between the start and end readings gives 00:00:05; a further reading between
        // them would make it 00:00:10.
        rt.clock.setStepSeconds(5);
        rt.clock.setToday(today);
    }
    // Every scripted box came as scripted, and no modal window is left open.
    ~Fixture() { rt.dialogs.verifyDone(); }

    bool setUp(const QString &routine = QStringLiteral("1"), int interleave = 100,
               const QString &importName = indexName, bool withCategories = true,
               bool withFiles = true)
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.create(Table::Source) || !cat.open(Table::Source))
            return false;
        SourceTable sources(cat);
        if (!sources.append(sourceRecord(QStringLiteral("SimTel/Win3"), QStringLiteral("SimTel Windows Archive"),
                                         QStringLiteral("simtelix.txt"), QStringLiteral("2")))
            || !sources.append(sourceRecord(sourceName, sourceDescription, importName, routine, interleave)))
            return false;
        if (withCategories && !cat.create(Table::Category))
            return false;
        return !withFiles || cat.create(Table::Files);
    }

    // For the source's record to point at this file, `name` has to equal the `importName` given to
    // setUp().
    bool writeIndex(const QByteArray &bytes, const QString &name = indexName)
    {
        return writeFile(config.aliases.filePath(":cica:", name), bytes);
    }

    // Both values are text, so a test can also write ones that are no boolean or number.
    bool writeSettings(const QString &yieldStatus = QStringLiteral("True"),
                       const QString &sleepEveryNth = QStringLiteral("250"))
    {
        return writeImportINI(config.aliases.settingsFile(), QStringLiteral("Import"), yieldStatus,
                              sourceName, sleepEveryNth, sourceDescription);
    }

    QString cica() const { return config.aliases.cica(); }
    // Fixed to `indexName`: "%index" in an expected box does not follow another name given to
    // writeIndex().
    QString indexPath() const { return cica() + "/" + indexName; }

    // The boxes in order; "%index" and "%cica" in a text stand for the paths.
    void expect(const QList<Box> &boxes)
    {
        for (const Box &box : boxes) {
            // replace() changes the string in place, so it works on a copy of the box's text.
            const QString text = QString(box.text).replace("%index", indexPath()).replace("%cica", cica());
            // Every kind other than Stop is queued as an information box.
            if (box.kind == BoxKind::Stop)
                rt.dialogs.expectStop(box.title, text);
            else
                rt.dialogs.expectInformation(box.title, text);
        }
    }

    // Starts the form and waits until it hands back, once.
    bool run(ImportForm &form)
    {
        // The spy must exist before start(): a form that finishes during that call would otherwise
        // go unseen and the wait would run its full 60 seconds.
        QSignalSpy finished(&form, &ImportForm::finished);
        form.start();
        // qWaitFor() runs the event loop, which the form's timer needs. A timeout gives false, and
        // so does a form that has handed back twice by then.
        return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000) && finished.count() == 1;
    }

    std::optional<SourceRecord> source(const QString &name = sourceName) const
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return std::nullopt;
        return SourceTable(cat).findByName(name).record();
    }

    // The source's record stamped with the run; the other source's left alone.
    void verifyStamped() const
    {
        const auto record = source();
        // A failing check returns from this method only, so the calling test goes on unless it
        // looks at QTest::currentTestFailed().
        QVERIFY(record);
        QCOMPARE(record->importElapsedTime, elapsed);
        QCOMPARE(record->lastImportDate, today);
        const auto other = source(QStringLiteral("SimTel/Win3"));
        QVERIFY(other);
        QCOMPARE(other->importElapsedTime, QString());
        QVERIFY(!other->lastImportDate.isValid());
    }

    qint64 fileCount() const
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Files))
            return -1;
        return FileTable(cat).count().value_or(-1);
    }

    qint64 categoryCount() const
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Category))
            return -1;
        const auto rows = CategoryTable(cat).ofSource(sourceName);
        return rows ? qint64(rows->size()) : -1;
    }

    // "Category Name|Path Name" of the source, in key order.
    QStringList categories() const
    {
        TableFilesCatalogue cat(config.aliases);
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
        TableFilesCatalogue cat(config.aliases);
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
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return false;
        Statement update = cat.database().prepare(
            "UPDATE source.SOURCE SET \"Import Interleave\" = ?1 WHERE \"Source Name\" = ?2");
        update.bind(1, qint64(interleave)).bind(2, sourceName);
        return update.run() && cat.database().changes() == 1;
    }

    // The source's "InterNet Address".
    bool setAddress(const QString &address)
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return false;
        Statement update = cat.database().prepare(
            "UPDATE source.SOURCE SET \"InterNet Address\" = ?1 WHERE \"Source Name\" = ?2");
        update.bind(1, address).bind(2, sourceName);
        return update.run() && cat.database().changes() == 1;
    }

    QString integrity(Table table) const
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(table))
            return cat.lastError();
        const QByteArray sql = "PRAGMA " + QByteArray(tableSchemaName(table)) + ".integrity_check";
        Statement check = cat.database().prepare(sql.constData());
        return check.step() == SQLITE_ROW ? check.text(0) : cat.database().lastError();
    }
};

// Hands over the bytes up to `good` in one read; the next read fails as a
// failing disk does, or throws as code that fails part way through a step.
class BrokenDevice final : public QIODevice {
public:
    enum class Then { Fail, Throw };
    // `good` must not exceed the size of `bytes`, because readData() copies up to it without
    // looking at the size.
    BrokenDevice(QByteArray bytes, qint64 good, Then then)
        : bytes_(std::move(bytes)), good_(good), then_(then)
    {
    }
    // readData() depends on pos(), which QIODevice keeps only for random-access devices; for a
    // sequential one it stays 0.
    bool isSequential() const override { return false; }
    // The full size, not `good`, so a reader has reason to ask for the bytes that fail.
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // With `good` at 60, a request for 100 bytes at position 0 gets 60, and the next one, at
        // position 60, ends here. With `good` at 0 the very first read fails.
        if (pos() >= good_) {
            if (then_ == Then::Throw)
                throw std::runtime_error("the disk is on fire");
            // Set before returning -1, so that the reader finds this text in errorString().
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(maxSize, good_ - pos());
        std::memcpy(data, bytes_.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 good_;
    Then then_;
};

// The window as the driver sees it, recorded, for stepping the driver by hand.
class RecordingScreen final : public ImportScreen {
public:
    // Keeps the order of starts and stops, so a stop followed by a restart shows here, while
    // `timerRunning` holds only the last state.
    QStringList timer;
    bool modal = false;
    bool timerRunning = false;
    bool hidden = false;
    // A count and not a flag, so that handing back twice can be noticed.
    int handedBack = 0;
    QString title;
    bool boxReset = false;
    int boxColour = 0;
    // Every fraction in the order it was set, so a test can check the progress as well as its end.
    QList<double> percents;

    void setModal(bool m) override { modal = m; }
    void setTitle(const QString &t) override { title = t; }
    void setDescription(const QString &) override {}
    void resetBox() override { boxReset = true; }
    void setBoxColour(int colour) override { boxColour = colour; }
    void setPercent(double fraction) override { percents << fraction; }
    void setCategoryShown(const QString &) override {}
    void setFileNameRead(const QString &) override {}
    void setSleepEvery(const QString &) override {}
    void showYieldPicture(bool) override {}
    // No real timer runs; the test has to make the driver's steps itself.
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
    // Empty, so no events are handled in the middle of a step.
    void yieldOnce() override {}
    void bringToTop() override {}
    void hideWindow() override { hidden = true; }
    void handBack() override { ++handedBack; }
    // With `deferAside`, work set aside runs at once and what follows it
    // waits for runLater(), as it waits for the window's thread.
    bool deferAside = false;
    // Holds one continuation: a second deferred runAside() before runLater() replaces the first.
    std::function<void()> later;
    void runAside(std::function<void()> work, std::function<void()> then) override
    {
        // Runs on the caller's thread and is finished before runAside() returns, whether or not
        // `then` is deferred.
        work();
        if (deferAside)
            later = std::move(then);
        else
            then();
    }
    // False when nothing is waiting, so a test can tell whether work had been set aside.
    bool runLater()
    {
        if (!later)
            return false;
        // `later` is emptied before the call, so a continuation that sets more work aside can
        // store its own follow-up without losing it, and no continuation runs twice.
        std::exchange(later, {})();
        return true;
    }
};

} // namespace tarnwick::testing
