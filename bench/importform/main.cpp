// The import form's run of a large routine 1 index (from the import
// benchmark's generator), timed against a direct import of the same file
// through the same parser, session and catalogue, in the same invocation. Also reports how long the event loop was kept
// from running (repaints, Abort) by any one work step, commit included.
//
// bench_importform [file lines = 1000000] [categories = 5000] [interleave = 1000]

#include "../import/IndexGenerator.h"

#include "importer/ImportDriver.h"
#include "importer/ImportForm.h"
#include "importer/IndexImport.h"

#include "catalogue/Catalogue.h"
#include "catalogue/FileTable.h"
#include "catalogue/SourceTable.h"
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
#include <cstdio>
#include <vector>

using namespace tarnwick;

namespace {
const QString sourceName = QStringLiteral("CICA/Windows");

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
        return false;
    }

private:
    static void print(const char *kind, const QString &title, const QString &text)
    {
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("  %s box \"%s\": \"%s\"\n", kind, qPrintable(title), qPrintable(flat));
    }
};

bool makeCatalogue(const Aliases &aliases, int interleave)
{
    QDir().mkpath(aliases.cica());
    QDir().mkpath(aliases.priv());
    Catalogue cat(aliases);
    if (!cat.create(Table::Source) || !cat.create(Table::Category) || !cat.create(Table::Files)
        || !cat.open(Table::Source))
        return false;
    SourceRecord r;
    r.sourceName = sourceName;
    r.sourceDescription = QStringLiteral("CICA Windows Internet Site");
    r.importName = QStringLiteral("cicaindx.txt");
    r.importRoutine = QStringLiteral("1");
    r.importInterleave = interleave;
    return SourceTable(cat).append(r);
}

// The same work without the window or the timer, in steps of `interleave` lines.
double directImport(const Aliases &aliases, const QString &index, const QString &host,
                    int interleave, qint64 &lines)
{
    QElapsedTimer clock;
    clock.start();
    Catalogue cat(aliases);
    cat.open(Table::Category);
    cat.open(Table::Files);
    IndexImport import(cat, sourceName, QStringLiteral("1"), host);
    if (!import.open(index))
        std::printf("direct import failed: %s\n", qPrintable(import.openError()));
    else if (const IndexImport::StepResult last = import.run(interleave); !last.ok())
        std::printf("direct import failed: %s\n", qPrintable(last.errorText()));
    import.finish();
    lines = import.linesRead();
    return clock.nsecsElapsed() / 1e9;
}

long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int fileLines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int categories = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int interleave = argc > 3 ? std::atoi(argv[3]) : 1000;

    QTemporaryDir dir;
    const Aliases direct(dir.filePath("direct/cica"), dir.filePath("direct/priv"));
    Configuration config;
    config.aliases = Aliases(dir.filePath("form/cica"), dir.filePath("form/priv"));
    config.archiveHost = defaultArchiveHost();
    if (!makeCatalogue(direct, interleave) || !makeCatalogue(config.aliases, interleave)) {
        std::printf("cannot create the catalogues in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString index = config.aliases.filePath(":cica:", "cicaindx.txt");
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!bench::writeIndex(index, dir.filePath("rows.csv"), sourceName, fileLines, categories,
                           &error)) {
        std::printf("cannot write the index: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("index: %d file lines in %d categories, %lld bytes, written in %.2f s\n", fileLines,
                categories, QFileInfo(index).size(), clock.nsecsElapsed() / 1e9);

    qint64 lines = 0;
    const double directSeconds = directImport(direct, index, config.archiveHost, interleave, lines);
    std::printf("direct first import: %lld lines in %.2f s, %.0f lines/s\n", lines, directSeconds,
                lines / directSeconds);

    if (!writeImportINI(config.aliases.settingsFile(), QStringLiteral("Import"),
                        QStringLiteral("True"), sourceName, QStringLiteral("250"),
                        QStringLiteral("CICA Windows Internet Site"))) {
        std::printf("cannot write the settings file\n");
        return 1;
    }
    PrintingDialogs dialogs;
    QtSound sound;
    QtLauncher launcher;
    QtClock timeOfDay;
    StatusLine status;
    QtWaitCursor waitCursor;
    Runtime runtime{dialogs, sound, launcher, timeOfDay, status, waitCursor};

    // A probe on the same event loop: the longest gap between its firings is
    // the longest time repaints and Abort had to wait.
    std::vector<qint64> gaps;
    std::vector<std::pair<qint64, qint64>> longGaps; // gap, lines read when it ended
    ImportForm *running = nullptr;
    QElapsedTimer sinceProbe;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (sinceProbe.isValid()) {
            gaps.push_back(sinceProbe.nsecsElapsed());
            if (gaps.back() > 20'000'000 && running)
                longGaps.emplace_back(gaps.back(), running->driver().state().RECORDSREAD);
        }
        sinceProbe.start();
    });

    std::printf("form run, Import Interleave %d:\n", interleave);
    ImportForm form(runtime, config);
    running = &form;
    bool done = false;
    QObject::connect(&form, &ImportForm::finished, [&] { done = true; });
    QElapsedTimer formClock;
    formClock.start();
    probe.start(1);
    form.start();
    while (!done)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    const double formSeconds = formClock.nsecsElapsed() / 1e9;
    probe.stop();

    std::sort(gaps.begin(), gaps.end());
    const auto ms = [](qint64 ns) { return ns / 1e6; };
    const qint64 worst = gaps.empty() ? 0 : gaps.back();
    const qint64 p99 = gaps.empty() ? 0 : gaps[size_t(gaps.size() * 0.99)];
    const qint64 median = gaps.empty() ? 0 : gaps[gaps.size() / 2];

    Catalogue check(config.aliases);
    check.open(Table::Files);
    const qint64 rows = FileTable(check).count().value_or(-1);

    std::printf("form run: %lld lines, %lld rows, %.2f s, %.0f lines/s, %lld ticks\n",
                form.driver().state().RECORDSREAD, rows, formSeconds,
                form.driver().state().RECORDSREAD / formSeconds, form.driver().ticks());
    std::printf("ratio form / direct first import: %.2f (target at most 1.5)\n",
                formSeconds / directSeconds);
    std::printf("event loop blocked: longest %.1f ms (target at most 100), p99 %.1f ms, median "
                "%.1f ms, over %zu gaps\n",
                ms(worst), ms(p99), ms(median), gaps.size());
    for (const auto &[gap, at] : longGaps)
        std::printf("  gap of %.1f ms ending after line %lld\n", ms(gap), at);
    std::printf("peak memory: %.1f MB\n", peakMemoryKb() / 1024.0);
    return 0;
}
