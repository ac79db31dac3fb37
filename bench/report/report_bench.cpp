// The report's speed and memory, one measurement a run so that the peak
// memory is that measurement's own:
//   report_bench <rows> preview   answer table, pages, window with the first page painted
//   report_bench <rows> pdf       answer table, pages, every page written to a PDF
// Run with QT_QPA_PLATFORM=offscreen. Prints seconds and the peak resident memory.
#include "SampleCatalogue.h"

#include "browser/ReportPreview.h"
#include "browser/ReportRenderer.h"
#include "catalogue/AnswerTable.h"
#include "catalogue/Catalogue.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using namespace tarnwick;

namespace {
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args.at(1).toInt() : 10000;
    const QString mode = args.size() > 2 ? args.at(2) : QStringLiteral("pdf");
    if (rows <= 0 || (mode != QLatin1String("pdf") && mode != QLatin1String("preview"))) {
        out << "usage: report_bench <rows> preview|pdf\n";
        return 2;
    }

    QTemporaryDir dir;
    const Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    QElapsedTimer timer;
    timer.start();
    QString error;
    // The sample has four files of its own in the category.
    if (!bench::buildSampleCatalogue(aliases, rows - 4, &error)) {
        out << error << "\n";
        return 1;
    }
    const double generate = timer.elapsed() / 1000.0;
    const double baseline = residentMegabytes();

    Catalogue catalogue(aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files})
        catalogue.open(table);
    AnswerTable answer(catalogue);
    testing::ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();

    timer.restart();
    if (answer.build(QStringLiteral("CICA/Windows"), QStringLiteral("Desktop Utilities"),
                     ReportSelection::AllFiles)
        != AnswerTable::BuildResult::Built) {
        out << answer.lastError() << "\n";
        return 1;
    }
    const double query = timer.elapsed() / 1000.0;
    ReportRenderer renderer(answer, ReportSelection::AllFiles, QDate(2026, 12, 22));
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(36, 36, 36, 36), QPageLayout::Point);

    out << "rows " << answer.count().value_or(-1) << ", catalogue built in " << generate << " s\n";
    out << "answer table query: " << query << " s\n";
    if (mode == QLatin1String("preview")) {
        QElapsedTimer pages;
        pages.start();
        if (!renderer.paginate(layout)) {
            out << renderer.errorText() << "\n";
            return 1;
        }
        const double paginate = pages.elapsed() / 1000.0;
        ReportPreview preview(runtime, renderer, aliases.priv());
        preview.show();
        const QImage first = preview.pageView()->grab().toImage();
        const double shown = timer.elapsed() / 1000.0;
        out << "pages " << renderer.pageCount() << ", laid out in " << paginate << " s\n";
        out << "first page shown (query + layout + window + paint " << first.width() << "x"
            << first.height() << "): " << shown << " s\n";
    } else {
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        if (!renderer.writePdf(pdf, layout)) {
            out << renderer.errorText() << "\n";
            return 1;
        }
        const double written = timer.elapsed() / 1000.0;
        out << "pages " << renderer.pageCount() << ", PDF " << QFileInfo(pdf).size() / 1024 << " KiB\n";
        out << "saved as PDF (query + layout + every page): " << written << " s\n";
    }
    out << "peak resident memory " << peakMegabytes() << " MB (" << baseline
        << " MB before the report)\n";
    return 0;
}
