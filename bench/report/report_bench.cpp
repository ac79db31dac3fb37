// The report's speed and memory, timed from the click: the report command
// as the browser runs it, from deleting the old answer table to the preview
// on screen. The catalogue is built once; each run is a process of its own,
// so that its peak memory is that measurement's own:
//   report_bench [--runs R] <rows> preview [all|new]   first page on screen, then every page laid out
//   report_bench [--runs R] <rows> pdf [all|new]       every page written to a PDF (Ctrl+click, no printer)
// Run with QT_QPA_PLATFORM=offscreen. Prints seconds and the peak resident
// memory of every run, then their minimum, median and maximum.
#include "BenchRuns.h"
#include "SampleCatalogue.h"

#include "browser/ReportCommand.h"
#include "browser/ReportOutput.h"
#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "catalogue/CatalogueStore.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {
int usage(QTextStream &out)
{
    out << "usage: report_bench [--runs R] <rows> preview|pdf [all|new]\n";
    return 2;
}

// The preview as the report command opens it, with clocks: the first page
// painted, then the event loop run until every page is laid out, its
// longest gap between two ticks of a 1 ms timer measured meanwhile.
class TimedPreview final : public ReportOutput {
public:
    TimedPreview(Runtime &runtime, QString priv, const QElapsedTimer &click)
        : runtime_(runtime), priv_(std::move(priv)), click_(click)
    {
    }
    bool hasPrinter() const override { return false; }
    bool print(ReportRenderer &) override { return failed(QStringLiteral("no printer")); }
    void preview(ReportRenderer &renderer) override
    {
        if (!renderer.isPaginated())
            renderer.startPagination(ReportRenderer::defaultPageLayout());
        ReportPreview window(runtime_, renderer, priv_);
        window.show();
        const QImage first = window.pageView()->grab().toImage();
        shown = click_.nsecsElapsed() / 1e9;
        painted = !first.isNull();
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (sinceTick.isValid())
                longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.start();
        });
        probe.start(1);
        while (!renderer.isComplete() && renderer.isPaginated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        counted = click_.nsecsElapsed() / 1e9;
        gapMs = longest / 1e6;
        pages = renderer.pageCount();
        rows = renderer.rowCount();
        complete = renderer.isComplete();
    }

    double shown = -1, counted = -1, gapMs = -1;
    int pages = 0;
    qint64 rows = 0;
    bool painted = false, complete = false;

private:
    Runtime &runtime_;
    QString priv_;
    const QElapsedTimer &click_;
};

// One measurement on the catalogue in `cica`, with an answer table of its own.
int measure(const QString &cica, const QString &mode, bool allFiles)
{
    QTextStream out(stdout);
    QTemporaryDir priv;
    const Aliases aliases(cica, priv.path());
    const double baseline = residentMegabytes();

    // As the browser holds them when the button is clicked.
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files})
        catalogue->open(table);
    testing::ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    QElapsedTimer click;
    TimedPreview output(runtime, aliases.priv(), click);
    ReportCommand command(runtime, Configuration(), *catalogue, output);
    const ReportRequest request{QStringLiteral("CICA/Windows"), QStringLiteral("Desktop Utilities"),
                                allFiles, mode == QLatin1String("pdf")};

    click.start();
    command.run(request, nullptr);
    const double done = click.nsecsElapsed() / 1e9;
    if (mode == QLatin1String("preview")) {
        if (!output.painted || !output.complete) {
            out << "the preview did not show every page\n";
            return 1;
        }
        out << "rows " << output.rows << ", first page on screen " << output.shown << " s from the click, every page laid out "
            << output.counted << " s, longest gap between events while the window was open " << output.gapMs << " ms\n";
        printFigure(QStringLiteral("shown_s"), output.shown);
        printFigure(QStringLiteral("counted_s"), output.counted);
        printFigure(QStringLiteral("gap_ms"), output.gapMs);
        printFigure(QStringLiteral("pages"), output.pages);
    } else {
        const QStringList pdfs = QDir(aliases.priv()).entryList({QStringLiteral("*.pdf")});
        if (pdfs.size() != 1) {
            out << "the command wrote no PDF\n";
            return 1;
        }
        const QFileInfo pdf(QDir(aliases.priv()).filePath(pdfs.first()));
        out << "PDF " << pdf.size() / 1024 << " KiB written " << done << " s from the click\n";
        printFigure(QStringLiteral("pdf_s"), done);
    }
    out << "peak resident memory " << peakMegabytes() << " MB (" << baseline
        << " MB before the report)\n";
    out.flush();
    printFigure(QStringLiteral("peak_mb"), peakMegabytes());
    printFigure(QStringLiteral("before_mb"), baseline);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == u"--measure")
        return measure(args[1], args[2], args[3] == u"all");
    int runs = 3;
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = args[1].toInt();
        args = args.mid(2);
    }
    const int rows = args.size() > 0 ? args.at(0).toInt() : 10000;
    const QString mode = args.size() > 1 ? args.at(1) : QStringLiteral("pdf");
    const QString selection = args.size() > 2 ? args.at(2) : QStringLiteral("all");
    if (rows <= 4 || runs < 1 || (mode != QLatin1String("pdf") && mode != QLatin1String("preview"))
        || (selection != QLatin1String("all") && selection != QLatin1String("new")))
        return usage(out);

    QTemporaryDir dir;
    const Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    QElapsedTimer timer;
    timer.start();
    // The sample has four files of its own in the category; a quarter of the files are new.
    if (const auto built = bench::buildSampleCatalogue(aliases, rows - 4); !built) {
        out << built.error << "\n";
        return 1;
    }
    out << "catalogue of " << rows << " files in the category built in " << timer.elapsed() / 1000.0
        << " s\n";
    out.flush();
    const auto figures = runSeparately({QStringLiteral("--measure"), aliases.cica(), mode, selection}, runs);
    if (!figures) {
        out << figures.error << "\n";
        return 1;
    }
    std::printf("\n%d rows, %s, %s files: min / median / max\n", rows, qPrintable(mode), qPrintable(selection));
    const QString s = QStringLiteral("s");
    if (mode == QLatin1String("preview")) {
        printSummaryLine(*figures, QStringLiteral("shown_s"), QStringLiteral("first page on screen, from the click"), s, 2);
        printSummaryLine(*figures, QStringLiteral("counted_s"), QStringLiteral("every page laid out, from the click"), s, 2);
        printSummaryLine(*figures, QStringLiteral("gap_ms"), QStringLiteral("  longest gap between events in the open window"), QStringLiteral("ms"), 1);
        printSummaryLine(*figures, QStringLiteral("pages"), QStringLiteral("pages"), QString(), 0);
    } else {
        printSummaryLine(*figures, QStringLiteral("pdf_s"), QStringLiteral("PDF written, from the click"), s, 1);
    }
    printSummaryLine(*figures, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
    printSummaryLine(*figures, QStringLiteral("before_mb"), QStringLiteral("  of which before the report"), QStringLiteral("MB"), 1);
    return 0;
}
