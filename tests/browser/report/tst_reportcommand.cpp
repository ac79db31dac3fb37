/*
 * Runs the report command as a click in the browser would and checks what the user gets: a
 * preview, a print, a saved PDF, a message box or a tone. The output, dialogs, sound, status line
 * and wait cursor are scripted objects that record what the command did with them. A test sets the
 * output's switches and the dialogs it expects before the run, then compares the recorded events
 * and status texts. State that exists only while a report is shown or printed is read in the
 * output's "during" hook. After every test cleanup() checks the dialogs and the wait cursor.
 */
#include "ReportFixture.h"
#include "tests/catalogue/OddFiles.h"

#include "browser/ReportCommand.h"
#include "browser/ReportOutput.h"
#include "browser/ReportRenderer.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString source = QStringLiteral("CICA/Windows");
// A run puts up this text and then an empty one, so the histories below begin with this pair even
// when the report fails.
const QString working = QStringLiteral("Working...please wait...");

// Stands in for the printer and the preview window, and says which one the
// command used, with what.
class ScriptedOutput final : public ReportOutput {
public:
    // When false, the command is expected to save a PDF and never call print().
    bool printer = true;
    // When false, print() still records its event and then fails with "paper jam".
    bool printWorks = true;
    // One entry for each print() or preview(), with the row count. An empty list therefore proves
    // that neither was called.
    QStringList events;
    // Called from inside print() and preview(), the one moment at which a test can see the browser
    // hidden or the build still running.
    std::function<void()> during;

    bool hasPrinter() const override { return printer; }
    bool print(ReportRenderer &renderer) override
    {
        // The row count can be a lower bound while the answer is still being built, so the heading
        // is scanned before the count goes into the event.
        renderer.scanHeading();
        events << QStringLiteral("print %1").arg(renderer.rowCount());
        if (during)
            during();
        return printWorks || failed(QStringLiteral("paper jam"));
    }
    void preview(ReportRenderer &renderer) override
    {
        // Takes the count as the renderer has it on opening, without waiting for the remaining
        // rows.
        events << QStringLiteral("preview %1").arg(renderer.rowCount());
        // The command must have laid out at least one page before it opens the preview. If not,
        // the extra event makes the comparison of events fail.
        if (!renderer.isPaginated() || renderer.pageCount() < 1)
            events << QStringLiteral("preview without pages");
        if (during)
            during();
    }
};
} // namespace

class ReportCommandTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickVariants_data();
    void clickVariants();
    void withoutPrinterPrintingSavesPdf();
    void noRecordsSelected();
    void failedQueryShowsNoEarlierAnswer();
    void unwritablePriv_data();
    void unwritablePriv();
    void printerFailureSaysSo();
    void pdfThatCannotBeWrittenSaysSo();
    void browserDialogKeepsRunningAcrossPreview();
    void closingThePreviewStopsTheBuild_data();
    void closingThePreviewStopsTheBuild();

private:
    void run(const QString &category, bool allFiles, bool print, QWidget *browser = nullptr);
    std::unique_ptr<ReportFixture> f;
    std::unique_ptr<ScriptedRuntime> scripted;
    // Made from the scripted objects and declared after them, so it is destroyed before they are.
    std::unique_ptr<Runtime> runtime;
    ScriptedOutput output;
};

void ReportCommandTest::init()
{
    f = std::make_unique<ReportFixture>();
    QVERIFY(f->setUp());
    scripted = std::make_unique<ScriptedRuntime>();
    runtime = std::make_unique<Runtime>(scripted->runtime());
    // Resets the switches and the events, and drops the previous test's hook, whose captured
    // locals no longer exist.
    output = ScriptedOutput();
    QVERIFY(f->addSource(source, QStringLiteral("CICA Windows Internet Site")));
    QVERIFY(f->addCategory(source, QStringLiteral("Games"), QStringLiteral("/pub/games")));
    QVERIFY(f->addCategory(source, QStringLiteral("Old Stuff"), QStringLiteral("/pub/old")));
    // Two new files and one seen before, so a count of 2 means new files and 3 means all files.
    QVERIFY(f->addFile(source, "/pub/games", {1995, 11, 30}, "chess4.zip", 0, "Chess"));
    QVERIFY(f->addFile(source, "/pub/games", {1995, 9, 12}, "mines2.zip", 0, "Minesweeper"));
    QVERIFY(f->addFile(source, "/pub/games", {1995, 10, 15}, "cards.zip", 1, "Cards"));
    // Both files here were seen before: the category has no new files but is not empty, which
    // noRecordsSelected() relies on.
    QVERIFY(f->addFile(source, "/pub/old", {1993, 1, 1}, "old1.zip", 1, "Old"));
    QVERIFY(f->addFile(source, "/pub/old", {1993, 1, 2}, "old2.zip", 1, "Older"));
}

// Runs after every test and data row, so a forgotten dialog or a wait cursor left on fails the
// test that caused it.
void ReportCommandTest::cleanup()
{
    scripted->dialogs.verifyDone();
    QVERIFY(!scripted->waitCursor.active());
}

// The command lives for this one call. Tests that need its answer table while it runs make their
// own command instead.
void ReportCommandTest::run(const QString &category, bool allFiles, bool print, QWidget *browser)
{
    ReportCommand command(*runtime, f->config(), f->catalogue(), output);
    command.run({source, category, allFiles, print}, browser);
}

void ReportCommandTest::clickVariants_data()
{
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("browserVisibleDuring");
    QTest::addColumn<QStringList>("rows");

    // New files are sorted by name and all files by date, so chess4.zip leads the first list and
    // ends the second.
    const QStringList newRows{"chess4.zip|1995-11-30|0", "mines2.zip|1995-09-12|0"};
    const QStringList allRows{"mines2.zip|1995-09-12|0", "cards.zip|1995-10-15|1",
                              "chess4.zip|1995-11-30|0"};
    // The preview takes the browser's place on the screen, while printing leaves it visible. The
    // fourth column says which is expected.
    QTest::newRow("click: new files shown") << false << false << "preview 2" << false << newRows;
    QTest::newRow("Ctrl: new files printed") << false << true << "print 2" << true << newRows;
    QTest::newRow("Shift: all files shown") << true << false << "preview 3" << false << allRows;
    QTest::newRow("Ctrl+Shift: all files printed") << true << true << "print 3" << true << allRows;
}

void ReportCommandTest::clickVariants()
{
    QFETCH(bool, allFiles);
    QFETCH(bool, print);
    QFETCH(QString, event);
    QFETCH(bool, browserVisibleDuring);
    QFETCH(QStringList, rows);

    QWidget browser;
    browser.show();
    ReportCommand command(*runtime, f->config(), f->catalogue(), output);
    // Starts as the opposite of what is expected, so the comparison also fails if the hook is
    // never called.
    bool visibleDuring = !browserVisibleDuring;
    QStringList rowsDuring;
    output.during = [&] {
        visibleDuring = browser.isVisible();
        // Reads the answer while the report is being shown or printed, so it must be open and
        // complete to its last row by then.
        rowsDuring = answerRows(command.answerTable());
    };
    command.run({source, "Games", allFiles, print}, &browser);

    QCOMPARE(output.events, QStringList{event});
    QCOMPARE(visibleDuring, browserVisibleDuring);
    QCOMPARE(rowsDuring, rows);
    // Hidden or not during the report, the browser must be back once run() returns.
    QVERIFY(browser.isVisible());
    QCOMPARE(scripted->statusHistory, (QStringList{working, QString()}));
    QVERIFY(scripted->sound.events().isEmpty());
    QVERIFY(scripted->dialogs.shown().isEmpty());
    QCOMPARE(scripted->waitCursor.timesBegun(), 1);
    // The answer stays on disk until the next report.
    QVERIFY(QFileInfo(f->priv() + "/TARNSET.DB").isFile());
}

void ReportCommandTest::withoutPrinterPrintingSavesPdf()
{
    output.printer = false;
    QWidget browser;
    browser.show();
    bool visibleDuring = true;
    // Neither print() nor preview() should be called here, so this hook must not run and the flag
    // stays true.
    output.during = [&] { visibleDuring = false; };
    run("Games", false, true, &browser);

    const QString first = QDir::toNativeSeparators(f->priv() + "/newfiles-2026-12-22-1.pdf");
    QVERIFY(output.events.isEmpty());
    QVERIFY(visibleDuring && browser.isVisible());
    QVERIFY(QFileInfo(first).size() > 0);
    const QString saved = "No printer is set up; the report was saved as " + first;
    // The message about the file comes after the working text has been cleared, so it is what
    // remains on the status line.
    QCOMPARE(scripted->statusHistory, (QStringList{working, QString(), saved}));
    QCOMPARE(scripted->status.text(), saved);

    // The next one does not overwrite it.
    run("Games", true, true, &browser);
    // The number rises to the next free one. The name begins with "newfiles" for this report of
    // all files as well.
    const QString second = QDir::toNativeSeparators(f->priv() + "/newfiles-2026-12-22-2.pdf");
    QVERIFY(QFileInfo(second).size() > 0);
    QCOMPARE(scripted->status.text(), "No printer is set up; the report was saved as " + second);
    // The first file must still be there with its contents after the second was saved.
    QVERIFY(QFileInfo(first).size() > 0);
}

// An empty report opens neither the preview nor the printer, and the box must be expected before
// each run that shows it.
void ReportCommandTest::noRecordsSelected()
{
    scripted->dialogs.expectInformation(
        "No Records Selected",
        "There are no records in the resulting report; the report won't be run.");
    run("Old Stuff", false, false);
    QVERIFY(output.events.isEmpty());
    QCOMPARE(scripted->statusHistory, (QStringList{working, QString()}));

    scripted->dialogs.expectInformation(
        "No Records Selected",
        "There are no records in the resulting report; the report won't be run.");
    run("Old Stuff", false, true);
    QVERIFY(output.events.isEmpty());

    // The same category's files all show with Shift.
    run("Old Stuff", true, false);
    // Both files appear once seen ones are included, so the empty results above came from the
    // choice of new files.
    QCOMPARE(output.events, QStringList{"preview 2"});
}

// The first run leaves a good answer of three rows. The second must not show it when its own query
// fails.
void ReportCommandTest::failedQueryShowsNoEarlierAnswer()
{
    run("Games", true, false);
    QCOMPARE(output.events, QStringList{"preview 3"});

    // FILES.DB becomes unreadable before the next report.
    f->reconnect();
    QFile files(f->cica() + "/FILES.DB");
    // Truncated and filled with bytes that are no database. The close() below writes them out
    // before the command reads the file.
    QVERIFY(files.open(QIODevice::WriteOnly | QIODevice::Truncate));
    files.write(QByteArray(8192, 'x'));
    files.close();
    // Keeps the first run's texts out of the comparison at the end.
    scripted->statusHistory.clear();

    run("Games", true, false);
    QCOMPARE(scripted->sound.events(), QStringList{"tone 100 1000"});
    // Still the one event of the first run: the failure opened no second preview.
    QCOMPARE(output.events, QStringList{"preview 3"});
    QVERIFY(!QFileInfo::exists(f->priv() + "/TARNSET.DB"));
    QCOMPARE(scripted->statusHistory, (QStringList{working, QString()}));
    // A failed query is reported by the tone alone, without a message box.
    QVERIFY(scripted->dialogs.shown().isEmpty());
}

void ReportCommandTest::unwritablePriv_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("sounds");
    // File modes do not stop root, who may run the tests: these stop everyone.
    QTest::newRow(":priv: is a file") << "file" << "Unable to write the answer table %1."
                                      << QStringList{"tone 100 1000"};
    // What stands in the answer table's place, or its journal's, is named (%2).
    for (const char *name : {"TARNSET.DB", "TARNSET.DB-journal"})
        for (const char *kind : {"folder", "FIFO", "socket"})
            QTest::newRow(qPrintable("answer table: " + QString(kind) + " as " + name))
                << QString(kind) + ":" + QString(name) << "Unable to delete the old answer table %1.\n\n%2"
                << QStringList{};
}

// The tag's "kind" is split at the colon: "FIFO:TARNSET.DB-journal" makes a FIFO of that name in
// the folder priv-FIFO. Plain "file" has no second part and puts a file where the private folder
// should be.
void ReportCommandTest::unwritablePriv()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(QStringList, sounds);
    const QString priv = f->path("priv-" + kind.section(':', 0, 0));
    const QString odd = priv + "/" + kind.section(':', 1);
    const QString what = kind.section(':', 0, 0);
    const oddfiles::Kind made = what == "FIFO" ? oddfiles::Kind::Fifo
        : what == "socket"                     ? oddfiles::Kind::Socket
                                               : oddfiles::Kind::Folder;
    if (kind == "file") {
        QFile file(priv);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(priv));
        QVERIFY(oddfiles::make(made, odd));
    }
    // A copy of the configuration with another private folder. It needs a catalogue of its own,
    // since the fixture's belongs to the usual folders.
    Configuration config = f->config();
    config.aliases = Aliases(f->cica(), priv);
    TableFilesCatalogue catalogue(config.aliases);
    const QString answer = QDir::toNativeSeparators(priv + "/TARNSET.DB");
    // Only the boxes for an object in the way have a %2. Passing both texts in one arg() call
    // keeps a percent sign in the path from being taken for a placeholder.
    scripted->dialogs.expectStop("Report Error", kind == "file" ? box.arg(answer)
                                                                : box.arg(answer, oddfiles::notRegular(made, odd)));
    ReportCommand command(*runtime, config, catalogue, output);
    {
        // Opening a FIFO can block until its other end is opened, so a command that opened it
        // instead of checking its type could hang. The deadline covers just the run.
        oddfiles::Deadline deadline(QTest::currentDataTag());
        command.run({source, "Games", false, false}, nullptr);
    }
    // The tone belongs to the table that can't be written. An old one that can't be deleted gives
    // the box alone.
    QCOMPARE(scripted->sound.events(), sounds);
    QVERIFY(output.events.isEmpty());
    QCOMPARE(scripted->statusHistory, (QStringList{working, QString()}));
}

void ReportCommandTest::printerFailureSaysSo()
{
    output.printWorks = false;
    scripted->dialogs.expectStop("Report Error", "Unable to print the report: paper jam");
    run("Games", false, true);
    QCOMPARE(output.events, QStringList{"print 2"});
    // After a failed print the status line stays empty, with no word of a saved report.
    QCOMPARE(scripted->status.text(), QString());
}

void ReportCommandTest::pdfThatCannotBeWrittenSaysSo()
{
    // The next free name leads into a folder that does not exist.
    output.printer = false;
    const QString pdf = f->priv() + "/newfiles-2026-12-22-1.pdf";
    // The link's target doesn't exist, so the name still counts as free, but writing through it
    // fails because the folder "gone" is missing.
    QVERIFY(QFile::link(f->path("gone/report.pdf"), pdf));
    scripted->dialogs.expectStop("Report Error",
                                 "Unable to save the report as " + QDir::toNativeSeparators(pdf) + ".");
    run("Games", false, true);
    QVERIFY(output.events.isEmpty());
    QCOMPARE(scripted->statusHistory, (QStringList{working, QString()}));
}

void ReportCommandTest::browserDialogKeepsRunningAcrossPreview()
{
    // The browser is a dialog in exec() while the command runs; hiding it for
    // the preview must not end that exec().
    QDialog browser;
    bool hiddenDuring = false;
    bool stillOpen = false;
    output.during = [&] { hiddenDuring = !browser.isVisible(); };
    // A timer of zero fires once exec() has started its event loop, so the command runs inside it
    // as it does from a click.
    QTimer::singleShot(0, &browser, [&] {
        run("Games", false, false, &browser);
        // Gives the dialog's loop another turn after the command. Had hiding the browser ended
        // exec(), the result below would not be 42.
        QTimer::singleShot(0, &browser, [&] {
            stillOpen = browser.isVisible();
            browser.done(42);
        });
    });
    QCOMPARE(browser.exec(), 42);
    QVERIFY(hiddenDuring);
    QVERIFY(stillOpen);
    QCOMPARE(output.events, QStringList{"preview 2"});
}

void ReportCommandTest::closingThePreviewStopsTheBuild_data()
{
    QTest::addColumn<bool>("holdTheBuild");
    QTest::addColumn<QStringList>("privAfter");
    // The answer is incomplete when the preview closes, so neither the table nor its journal may
    // remain.
    QTest::newRow("closed while the answer is built") << true << QStringList{};
    QTest::newRow("closed once it is complete") << false << QStringList{"TARNSET.DB"};
}

void ReportCommandTest::closingThePreviewStopsTheBuild()
{
    QFETCH(bool, holdTheBuild);
    QFETCH(QStringList, privAfter);
    QVERIFY(f->addCategory(source, QStringLiteral("Big"), QStringLiteral("/pub/big")));
    QVERIFY(f->addManyFiles(source, QStringLiteral("/pub/big"), 500));
    ReportCommand command(*runtime, f->config(), f->catalogue(), output);
    // The batch settings belong to AnswerTable itself and not to the type that answerTable()
    // returns, hence the cast.
    auto *table = dynamic_cast<AnswerTable *>(&command.answerTable());
    QVERIFY(table);
    // The first batch holds more than the first page, which the preview waits for.
    table->setBatchRows(100);
    // Held after its first batch until the command stops it.
    if (holdTheBuild)
        table->setBatchDone([](qint64, const std::atomic<bool> &stopping) {
            // Waits for the command's signal to stop. If closing the preview didn't stop the
            // build, this loop would never end.
            while (!stopping.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    bool buildingDuring = false;
    qsizetype rowsRead = 0;
    output.during = [&] {
        buildingDuring = command.answerTable().isBuilding();
        // Reading to the last row waits for the build to end.
        if (!holdTheBuild)
            rowsRead = answerRows(command.answerTable()).size();
    };
    command.run({source, "Big", true, false}, nullptr);

    // The heading's count was known while the rows were still coming.
    QCOMPARE(output.events, QStringList{"preview 500"});
    // Only the held build is sure to be running at this point. The other may have finished before
    // the hook looked.
    QVERIFY(buildingDuring || !holdTheBuild);
    QCOMPARE(rowsRead, holdTheBuild ? 0 : 500);
    QVERIFY(scripted->sound.events().isEmpty());
    QVERIFY(scripted->dialogs.shown().isEmpty());
    // The pattern takes in TARNSET.DB-journal as well as the table.
    QCOMPARE(QDir(f->priv()).entryList({"TARNSET*"}, QDir::Files | QDir::Hidden), privAfter);
}

// The tests show widgets and run a dialog, so they need the full application, not the one without
// a GUI.
QTEST_MAIN(ReportCommandTest)
#include "tst_reportcommand.moc"
