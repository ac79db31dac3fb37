#include "ReportCommand.h"

#include "ReportOutput.h"
#include "ReportRenderer.h"

#include <QDialog>
#include <QDir>
#include <QWidget>

#include <optional>

namespace tarnwick {

namespace {
const QString errorTitle = QStringLiteral("Report Error");

void hideWindow(QWidget *window)
{
    if (!window)
        return;
    // QDialog::hide() would also end the browser's exec(); only the window
    // is to go away while the report shows.
    if (qobject_cast<QDialog *>(window))
        window->QWidget::setVisible(false);
    else
        window->hide();
}
} // namespace

ReportCommand::ReportCommand(Runtime &runtime, const Configuration &config, Catalogue &catalogue)
    : runtime_(runtime), config_(config), catalogue_(catalogue),
      ownOutput_(std::make_unique<QtReportOutput>(runtime, catalogue.aliases().priv())),
      output_(*ownOutput_), answer_(catalogue)
{
}

ReportCommand::ReportCommand(Runtime &runtime, const Configuration &config, Catalogue &catalogue,
                             ReportOutput &output)
    : runtime_(runtime), config_(config), catalogue_(catalogue), output_(output),
      answer_(catalogue)
{
}

ReportCommand::~ReportCommand() = default;

void ReportCommand::run(const ReportRequest &request, QWidget *browserWindow)
{
    const ReportSelection selection =
        request.allFiles ? ReportSelection::AllFiles : ReportSelection::NewFiles;
    const QString answerPath = QDir::toNativeSeparators(answer_.path());
    runtime_.status.show(QStringLiteral("Working...please wait..."));
    WaitCursorScope waiting(runtime_.waitCursor);

    if (!answer_.remove()) {
        // Going on could show the answer of an earlier report.
        waiting.release();
        runtime_.dialogs.stop(errorTitle,
                              QStringLiteral("Unable to delete the old answer table %1.").arg(answerPath));
        finish(browserWindow, {});
        return;
    }

    const bool tablesOpen = catalogue_.open(Table::Source) && catalogue_.open(Table::Category)
        && catalogue_.open(Table::Files);
    const AnswerTable::BuildResult built = tablesOpen
        ? answer_.build(request.sourceName, request.categoryName, selection)
        : AnswerTable::BuildResult::QueryFailed;
    if (built != AnswerTable::BuildResult::Built) {
        waiting.release();
        runtime_.sound.tone(100, 1000);
        if (built == AnswerTable::BuildResult::CannotWrite)
            runtime_.dialogs.stop(errorTitle,
                                  QStringLiteral("Unable to write the answer table %1.").arg(answerPath));
    }

    std::optional<qint64> rows;
    if (answer_.open())
        rows = answer_.count();
    if (!rows) {
        finish(browserWindow, {});
        return;
    }
    if (*rows == 0) {
        waiting.release();
        runtime_.dialogs.information(
            QStringLiteral("No Records Selected"),
            QStringLiteral("There are no records in the resulting report; the report won't be run."));
        finish(browserWindow, {});
        return;
    }

    ReportRenderer renderer(answer_, selection, runtime_.clock.today());
    QString statusText;
    QString problem;
    if (request.print) {
        problem = printReport(renderer, &statusText);
        waiting.release();
    } else if (!renderer.paginate(ReportRenderer::defaultPageLayout())) {
        waiting.release();
        problem = QStringLiteral("Unable to read the answer table %1.").arg(answerPath);
    } else {
        waiting.release();
        hideWindow(browserWindow);
        output_.preview(renderer);
        if (browserWindow)
            browserWindow->show();
    }
    if (!problem.isEmpty())
        runtime_.dialogs.stop(errorTitle, problem);
    finish(browserWindow, statusText);
}

QString ReportCommand::printReport(ReportRenderer &renderer, QString *savedText)
{
    if (output_.hasPrinter()) {
        QString error;
        if (output_.print(renderer, &error))
            return {};
        return QStringLiteral("Unable to print the report: %1").arg(error);
    }
    // Without a printer the paper copy becomes a PDF beside the answer table.
    const QString file =
        QDir::toNativeSeparators(nextReportPdfPath(catalogue_.aliases().priv(), runtime_.clock.today()));
    if (!renderer.writePdf(file, ReportRenderer::defaultPageLayout()))
        return QStringLiteral("Unable to save the report as %1.").arg(file);
    *savedText = QStringLiteral("No printer is set up; the report was saved as %1").arg(file);
    return {};
}

void ReportCommand::finish(QWidget *browserWindow, const QString &statusText)
{
    runtime_.status.clear();
    if (!statusText.isEmpty())
        runtime_.status.show(statusText);
    if (browserWindow) {
        browserWindow->raise();
        browserWindow->activateWindow();
    }
}

} // namespace tarnwick
