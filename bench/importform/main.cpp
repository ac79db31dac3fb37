// The import form's run of a large routine 1 index (from the import
// benchmark's generator), timed against a direct import of the same file
// through the same parser, session and catalogue, in the same process, two of
// each in turn. Also reports how long the event loop was kept from running
// (repaints, Abort) by any one tick, commit included, and by the closing
// sequence. Each run is a process of its own; the index is generated once.
//
// bench_importform [--runs R = 3] [file lines = 1000000] [categories = 5000] [interleave = 1000]

#include "BenchRuns.h"
#include "IndexGenerator.h"

#include "importer/ImportDriver.h"
#include "importer/ImportForm.h"
#include "importer/IndexImport.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/files/TableFilesWriter.h"
#include "runtime/QtRuntime.h"
#include "shared/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {
// The index, the source record, the settings and the direct import all use this name, so that the
// two ways of importing work on the same source.
const QString sourceName = QStringLiteral("CICA/Windows");

// Prints each box as a line of text in place of showing it, so that a run goes on with nobody
// there to press a button.
class PrintingDialogs final : public Dialogs {
public:
    void stop(const QString &title, const QString &text) override { print("stop", title, text); }
    void information(const QString &title, const QString &text) override
    {
        print("information", title, text);
    }
    bool question(const QString &title, const QString &text) override
    {
        print("question", title, text);
        // Every question is answered with no.
        return false;
    }

private:
    static void print(const char *kind, const QString &title, const QString &text)
    {
        // Line feeds become blanks, so that a box takes one line of the output.
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("  %s box \"%s\": \"%s\"\n", kind, qPrintable(title), qPrintable(flat));
    }
};

// Creates the three tables and adds the one source record. Only the source table is opened; `cat`
// is gone on return, before an import opens the tables for itself.
bool makeCatalogue(const Aliases &aliases, int interleave)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    TableFilesCatalogue cat(aliases);
    if (!cat.create(Table::Source) || !cat.create(Table::Category) || !cat.create(Table::Files)
        || !cat.open(Table::Source))
        return false;
    SourceRecord r;
    r.sourceName = sourceName;
    r.sourceDescription = QStringLiteral("CICA Windows Internet Site");
    r.importName = QStringLiteral("cicaindx.txt");
    r.importRoutine = QStringLiteral("1");
    // The form has its step size from this record, while directImport() gets the same number as an
    // argument. The two must agree for the times to compare.
    r.importInterleave = interleave;
    return SourceTable(cat).append(r);
}

// The same work without the window or the timer, in steps of `interleave` lines.
double directImport(const Aliases &aliases, const QString &index, const QString &host,
                    int interleave, qint64 &lines)
{
    QElapsedTimer clock;
    clock.start();
    {
        // From the tables' opening to their closing, as the form does it.
        TableFilesCatalogue cat(aliases);
        cat.open(Table::Category);
        cat.open(Table::Files);
        TableFilesWriter writer(cat);
        IndexImport import(writer, sourceName, QStringLiteral("1"), host);
        // A failure is only printed, and finish() still runs. measure() then compares the row
        // counts of the two catalogues.
        if (!import.open(index))
            std::printf("direct import failed: %s\n", qPrintable(import.openError()));
        else if (const IndexImport::StepResult last = import.run(interleave); !last.ok())
            std::printf("direct import failed: %s\n", qPrintable(last.lastError()));
        import.finish();
        lines = import.linesRead();
    }
    // Read after the block above has ended, so that the time includes the destructors of the
    // import, the writer and the catalogue.
    return clock.nsecsElapsed() / 1e9;
}


// One run: the direct import and the form's of the index at `source`, twice
// in turn (direct, form, direct, form), each into a new catalogue, so that a
// drift of the machine's speed weighs on both alike.
int measure(QApplication &app, const QString &source, int interleave)
{
    // Made beside the index. The destructor removes it with both passes' catalogues and index
    // copies.
    QTemporaryDir dir(QFileInfo(source).absolutePath() + QStringLiteral("/run-XXXXXX"));
    PrintingDialogs dialogs;
    QtSound sound;
    QtLauncher launcher;
    QtClock timeOfDay;
    StatusLine status;
    QtWaitCursor waitCursor;
    // The objects it is built from are declared ahead of the forms, and so outlive them.
    Runtime runtime{dialogs, sound, launcher, timeOfDay, status, waitCursor};

    // A probe on the same event loop: the longest gap between its firings is
    // the longest time repaints and Abort had to wait.
    std::vector<qint64> gaps;
    std::vector<std::pair<qint64, qint64>> longGaps; // gap, lines read when it ended
    qint64 closingGap = 0; // the longest that began once the last line was handled
    // Whether the last line had been handled when the probe last fired, that is, when the current
    // gap began.
    bool doneAtLastFiring = false;
    // Set only while a form exists; the probe's handler tests it before it looks at the driver.
    ImportForm *running = nullptr;
    QElapsedTimer sinceProbe;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // A gap belongs to the phase in which it began, so the old value is taken while the new
        // one is stored. With firings at 10 ms (not done), 15 ms (done) and 95 ms, the gap of 5 ms
        // counts for the steps and the one of 80 ms for the closing sequence.
        const bool doneBefore = std::exchange(doneAtLastFiring,
                                              running && running->driver().state().WEAREDONE);
        // Not valid at a pass's first firing, which only starts the clock.
        if (sinceProbe.isValid()) {
            const qint64 gap = sinceProbe.nsecsElapsed();
            if (doneBefore) {
                closingGap = std::max(closingGap, gap);
            } else {
                gaps.push_back(gap);
                // 20 ms in nanoseconds; longer gaps are listed one by one with the line they ended
                // at.
                if (gap > 20'000'000 && running)
                    longGaps.emplace_back(gap, running->driver().state().RECORDSREAD);
            }
        }
        sinceProbe.start();
    });

    double directSeconds = 0;
    double formSeconds = 0;
    qint64 rows = 0;
    qint64 directRows = 0;
    qint64 recordsRead = 0;
    qint64 ticks = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The pass number is part of the path, so each of the four imports meets an empty
        // catalogue and does the work of a first import.
        const Aliases direct(dir.filePath(QStringLiteral("direct%1/cica").arg(pass)),
                             dir.filePath(QStringLiteral("direct%1/priv").arg(pass)));
        Configuration config;
        config.aliases = Aliases(dir.filePath(QStringLiteral("form%1/cica").arg(pass)),
                                 dir.filePath(QStringLiteral("form%1/priv").arg(pass)));
        config.archiveHost = defaultArchiveHost();
        if (!makeCatalogue(direct, interleave) || !makeCatalogue(config.aliases, interleave)) {
            std::printf("cannot create the catalogues in %s\n", qPrintable(dir.path()));
            return 1;
        }
        const QString index = config.aliases.filePath(":cica:", "cicaindx.txt");
        // QFile::copy() does not overwrite, which suits the pass's new folder. The direct import
        // reads this copy as well, so both ways read the same file.
        if (!QFile::copy(source, index)) {
            std::printf("cannot copy the index to %s\n", qPrintable(index));
            return 1;
        }

        qint64 lines = 0;
        const double seconds = directImport(direct, index, config.archiveHost, interleave, lines);
        directSeconds += seconds;
        std::printf("direct first import: %lld lines in %.2f s, %.0f lines/s\n", lines, seconds,
                    lines / seconds);

        // Must come after makeCatalogue(), which makes the folders, and before the form is built
        // on this configuration.
        if (!writeImportINI(config.aliases.settingsFile(), QStringLiteral("Import"),
                            QStringLiteral("True"), sourceName, QStringLiteral("250"),
                            QStringLiteral("CICA Windows Internet Site"))) {
            std::printf("cannot write the settings file\n");
            return 1;
        }
        std::printf("form run, Import Interleave %d:\n", interleave);
        ImportForm form(runtime, config);
        running = &form;
        doneAtLastFiring = false;
        // Without this the first gap would reach back to the previous pass and take in the whole
        // direct import.
        sinceProbe.invalidate();
        bool done = false;
        // Connected before start(), so that the signal is not missed even if it comes at once.
        QObject::connect(&form, &ImportForm::finished, [&] { done = true; });
        QElapsedTimer formClock;
        formClock.start();
        // Fires every millisecond, so a gap of about 1 ms means that nothing held the loop up.
        probe.start(1);
        form.start();
        // The call sleeps until there is an event; the probe's firings are events too, so `done`
        // is looked at often.
        while (!done)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        // Taken before the 200 ms wait below, which is no part of the form's work.
        const double run = formClock.nsecsElapsed() / 1e9;
        formSeconds += run;
        // The probe's next firings end the gap of the closing sequence.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 200)
            app.processEvents(QEventLoop::WaitForMoreEvents, 10);
        probe.stop();
        // Cleared while the form still exists, since the handler would otherwise keep a pointer to
        // a destroyed one in the next pass.
        running = nullptr;
        recordsRead = form.driver().state().RECORDSREAD;
        ticks = form.driver().ticks();

        // Opens a catalogue of its own to count what is in the tables. A failed count gives -1,
        // which the test below refuses.
        auto rowsOf = [](const Aliases &aliases) {
            TableFilesCatalogue check(aliases);
            check.open(Table::Files);
            return FileTable(check).count().value_or(-1);
        };
        rows = rowsOf(config.aliases);
        directRows = rowsOf(direct);
        std::printf("form run: %lld lines, %lld rows, %.2f s, %.0f lines/s, %lld ticks\n", recordsRead,
                    rows, run, recordsRead / run, ticks);
        // Times are comparable only if both imports stored the same number of rows. On a mismatch
        // the run ends before it prints a figure.
        if (rows != directRows || rows <= 0)
            return 1;
    }

    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return ns / 1e6; };
    const qint64 worst = gaps.empty() ? 0 : gaps.back();
    // The index is cut to a whole number and stays below the size: 1000 gaps give index 990, a
    // single gap gives 0.
    const qint64 p99 = gaps.empty() ? 0 : gaps[size_t(gaps.size() * 0.99)];
    const qint64 median = gaps.empty() ? 0 : gaps[gaps.size() / 2];

    std::printf("ratio form / direct first import, two of each: %.2f\n", formSeconds / directSeconds);
    std::printf("event loop blocked during the steps: longest %.1f ms, p99 %.1f ms, median "
                "%.1f ms, over %zu gaps; by the closing sequence %.1f ms\n",
                ms(worst), ms(p99), ms(median), gaps.size(), ms(closingGap));
    for (const auto &[gap, at] : longGaps)
        std::printf("  gap of %.1f ms ending after line %lld\n", ms(gap), at);
    std::printf("peak memory: %.1f MB\n", peakMegabytes());
    // Half the sum is the mean of one import. The ratio needs no halving, as it would cancel out.
    printFigure(QStringLiteral("direct_s"), directSeconds / 2);
    printFigure(QStringLiteral("form_s"), formSeconds / 2);
    printFigure(QStringLiteral("ratio"), formSeconds / directSeconds);
    // The names from here on must match those main() asks for in its summary.
    printFigure(QStringLiteral("step_block_ms"), ms(worst));
    printFigure(QStringLiteral("close_block_ms"), ms(closingGap));
    printFigure(QStringLiteral("peak_mb"), peakMegabytes());
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is made, which chooses its platform then. A platform
    // already given is kept; an empty one counts as none.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == u"--measure")
        return measure(app, args[1], args[2].toInt());
    int runs = 3;
    if (args.size() >= 2 && args[0] == u"--runs") {
        // Text that is no number reads as 0 and so becomes one run.
        runs = std::max(1, args[1].toInt());
        // Drops the option and its value, so that the positions below count from the file lines.
        args = args.mid(2);
    }
    const qint64 fileLines = args.size() > 0 ? args[0].toLongLong() : 1000000;
    const int categories = args.size() > 1 ? args[1].toInt() : 5000;
    const int interleave = args.size() > 2 ? args[2].toInt() : 1000;

    // Must last until the runs are over: every child reads the index from it and makes its own
    // folder there.
    QTemporaryDir dir;
    const QString index = dir.filePath(QStringLiteral("cicaindx.txt"));
    QElapsedTimer clock;
    clock.start();
    if (const auto written = writeIndex(index, dir.filePath(QStringLiteral("rows.csv")), sourceName, fileLines,
                                         categories);
        !written) {
        std::printf("cannot write the index: %s\n", qPrintable(written.error));
        return 1;
    }
    // writeIndex() writes the rows along with the index, but no import here reads them.
    QFile::remove(dir.filePath(QStringLiteral("rows.csv")));
    std::printf("index: %lld file lines in %d categories, %lld bytes, written in %.2f s\n", fileLines,
                categories, QFileInfo(index).size(), clock.nsecsElapsed() / 1e9);
    const auto figures = runSeparately({QStringLiteral("--measure"), index, QString::number(interleave)}, runs);
    if (!figures) {
        std::printf("%s\n", qPrintable(figures.error));
        return 1;
    }
    std::printf("\n%lld lines, %d categories, Import Interleave %d: min / median / max\n", fileLines,
                categories, interleave);
    printSummaryLine(*figures, QStringLiteral("direct_s"), QStringLiteral("direct import"), QStringLiteral("s"), 2);
    printSummaryLine(*figures, QStringLiteral("form_s"), QStringLiteral("the window's run"), QStringLiteral("s"), 2);
    printSummaryLine(*figures, QStringLiteral("ratio"), QStringLiteral("window / direct (two of each a run)"), QString(), 2);
    printSummaryLine(*figures, QStringLiteral("step_block_ms"), QStringLiteral("longest event-loop block, steps"), QStringLiteral("ms"), 1);
    printSummaryLine(*figures, QStringLiteral("close_block_ms"), QStringLiteral("longest event-loop block, closing sequence"), QStringLiteral("ms"), 1);
    printSummaryLine(*figures, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
    return 0;
}
