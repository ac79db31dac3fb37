/*
 * Sends a report to the default printer or into a modal preview, both working on the caller's
 * renderer, and picks an unused file name for a report saved as PDF.
 */
#include "ReportOutput.h"

#include "ReportPreview.h"
#include "ReportRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace tarnwick {

QString nextReportPdfPath(const QString &directory, const QDate &date)
{
    const QDir dir(directory);
    const QString stem = QStringLiteral("newfiles-%1-").arg(date.toString(Qt::ISODate));
    // Counts up from 1 and takes the first gap: with -1 and -3 present, the result is -2.
    for (int n = 1;; ++n) {
        const QString path = dir.filePath(stem + QString::number(n) + QStringLiteral(".pdf"));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QtReportOutput::QtReportOutput(Runtime &runtime, QString privDirectory)
    : runtime_(runtime), privDirectory_(std::move(privDirectory))
{
}

bool QtReportOutput::hasPrinter() const
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

bool QtReportOutput::print(ReportRenderer &renderer)
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    // The title is asked for only once the heading has been scanned; if that fails, the job keeps
    // the printer's own document name.
    if (renderer.scanHeading())
        printer.setDocName(renderer.title());
    printer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    return renderer.render(printer) || failed(renderer.lastError());
}

void QtReportOutput::preview(ReportRenderer &renderer)
{
    // Pages the caller has already begun to lay out are kept, not started over.
    if (!renderer.isPaginated())
        renderer.startPagination(ReportRenderer::defaultPageLayout());
    ReportPreview window(runtime_, renderer, privDirectory_);
    window.exec();
}

} // namespace tarnwick
