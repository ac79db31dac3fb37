// The report's speed and memory. The catalogue is built once; each run is a
// process of its own, so that its peak memory is that measurement's own:
//   report_bench [--runs R] <rows> preview   answer table, window with the first page painted
//   report_bench [--runs R] <rows> pdf       answer table, every page written to a PDF
// Run with QT_QPA_PLATFORM=offscreen. Prints seconds and the peak resident
// memory of every run, then their minimum, median and maximum.
#include "BenchRuns.h"
#include "SampleCatalogue.h"

#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/ReportAnswer.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
    out << "usage: report_bench [--runs R] <rows> preview|pdf\n";
    return 2;
}

// One measurement on the catalogue in `cica`, with an answer table of its own.
int measure(const QString &cica, const QString &mode)
{
    QTextStream out(stdout);
    QTemporaryDir priv;
    const Aliases aliases(cica, priv.path());
    const double baseline = residentMegabytes();

    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files})
        catalogue->open(table);
    const std::unique_ptr<ReportAnswer> owned = catalogue->newAnswer();
    ReportAnswer &answer = *owned;
    testing::ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();

    QElapsedTimer timer;
    timer.start();
    if (answer.build(QStringLiteral("CICA/Windows"), QStringLiteral("Desktop Utilities"),
                     ReportSelection::AllFiles)
        != AnswerBuild::Built) {
        out << answer.lastError() << "\n";
        return 1;
    }
    const double query = timer.nsecsElapsed() / 1e9;
    ReportRenderer renderer(answer, ReportSelection::AllFiles, QDate(2026, 12, 22));
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);

    out << "rows " << answer.count().value_or(-1) << ", answer table query: " << query << " s\n";
    printFigure(QStringLiteral("query_s"), query);
    if (mode == QLatin1String("preview")) {
        // As the report command opens the preview: its first page laid out.
        QElapsedTimer pages;
        pages.start();
        if (!renderer.startPagination(layout)) {
            out << renderer.lastError() << "\n";
            return 1;
        }
        const double paginate = pages.nsecsElapsed() / 1e9;
        ReportPreview preview(runtime, renderer, aliases.priv());
        preview.show();
        const QImage first = preview.pageView()->grab().toImage();
        const double shown = timer.nsecsElapsed() / 1e9;
        out << "pages laid out before the window opened in " << paginate << " s\n";
        out << "first page shown (query + layout + window + paint " << first.width() << "x"
            << first.height() << "): " << shown << " s, after the query " << shown - query << " s\n";
        printFigure(QStringLiteral("layout_s"), paginate);
        printFigure(QStringLiteral("shown_s"), shown);
        printFigure(QStringLiteral("shown_after_query_s"), shown - query);
        // The rest are laid out between events; the longest gap between two
        // events is how long the window was kept from answering.
        QElapsedTimer sinceEvent;
        qint64 longestGap = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (sinceEvent.isValid())
                longestGap = std::max(longestGap, sinceEvent.nsecsElapsed());
            sinceEvent.start();
        });
        probe.start(1);
        while (!renderer.isComplete() && renderer.isPaginated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double counted = timer.nsecsElapsed() / 1e9;
        out << "pages " << renderer.pageCount() << ", all laid out " << counted
            << " s from the query, longest gap between events " << longestGap / 1e6 << " ms\n";
        printFigure(QStringLiteral("counted_s"), counted);
        printFigure(QStringLiteral("gap_ms"), longestGap / 1e6);
        printFigure(QStringLiteral("pages"), renderer.pageCount());
    } else {
        const QString pdf = priv.filePath(QStringLiteral("report.pdf"));
        if (!renderer.writePdf(pdf, layout)) {
            out << renderer.lastError() << "\n";
            return 1;
        }
        const double written = timer.nsecsElapsed() / 1e9;
        out << "pages " << renderer.pageCount() << ", PDF " << QFileInfo(pdf).size() / 1024 << " KiB\n";
        out << "saved as PDF (query + layout + every page): " << written << " s\n";
        printFigure(QStringLiteral("pdf_s"), written);
        printFigure(QStringLiteral("pages"), renderer.pageCount());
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
    if (args.size() == 3 && args[0] == u"--measure")
        return measure(args[1], args[2]);
    int runs = 3;
    if (args.size() >= 2 && args[0] == u"--runs") {
        runs = args[1].toInt();
        args = args.mid(2);
    }
    const int rows = args.size() > 0 ? args.at(0).toInt() : 10000;
    const QString mode = args.size() > 1 ? args.at(1) : QStringLiteral("pdf");
    if (rows <= 4 || runs < 1 || (mode != QLatin1String("pdf") && mode != QLatin1String("preview")))
        return usage(out);

    QTemporaryDir dir;
    const Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    QElapsedTimer timer;
    timer.start();
    // The sample has four files of its own in the category.
    if (const auto built = bench::buildSampleCatalogue(aliases, rows - 4); !built) {
        out << built.error << "\n";
        return 1;
    }
    out << "catalogue of " << rows << " files in the category built in " << timer.elapsed() / 1000.0
        << " s\n";
    out.flush();
    const auto figures = runSeparately({QStringLiteral("--measure"), aliases.cica(), mode}, runs);
    if (!figures) {
        out << figures.error << "\n";
        return 1;
    }
    std::printf("\n%d rows, %s: min / median / max\n", rows, qPrintable(mode));
    const QString s = QStringLiteral("s");
    printSummaryLine(*figures, QStringLiteral("query_s"), QStringLiteral("answer table query"), s, 2);
    if (mode == QLatin1String("preview")) {
        printSummaryLine(*figures, QStringLiteral("layout_s"), QStringLiteral("pages laid out before the window"), s, 2);
        printSummaryLine(*figures, QStringLiteral("shown_s"), QStringLiteral("first page on screen, from the query"), s, 2);
        printSummaryLine(*figures, QStringLiteral("shown_after_query_s"), QStringLiteral("  of which after the query"), s, 2);
        printSummaryLine(*figures, QStringLiteral("counted_s"), QStringLiteral("every page laid out, from the query"), s, 2);
        printSummaryLine(*figures, QStringLiteral("gap_ms"), QStringLiteral("  longest gap between events meanwhile"), QStringLiteral("ms"), 1);
        printSummaryLine(*figures, QStringLiteral("pages"), QStringLiteral("pages"), QString(), 0);
    } else {
        printSummaryLine(*figures, QStringLiteral("pdf_s"), QStringLiteral("PDF written, from the query"), s, 1);
        printSummaryLine(*figures, QStringLiteral("pages"), QStringLiteral("pages"), QString(), 0);
    }
    printSummaryLine(*figures, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
    printSummaryLine(*figures, QStringLiteral("before_mb"), QStringLiteral("  of which before the report"), QStringLiteral("MB"), 1);
    return 0;
}
