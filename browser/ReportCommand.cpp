#include "ReportCommand.h"

#include "ReportOutput.h"
#include "ReportRenderer.h"

#include <QDialog>
#include <QDir>
#include <QWidget>

#include <optional>

namespace tarnwick {

namespace {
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

ReportCommand::ReportCommand(Runtime &runtime, const Configuration &config, CatalogueStore &catalogue)
    : runtime_(runtime), config_(config), catalogue_(catalogue),
      ownOutput_(std::make_unique<QtReportOutput>(runtime, catalogue.aliases().priv())),
      output_(*ownOutput_), answer_(catalogue.newAnswer()), boxes_(runtime.dialogs)
{
}

ReportCommand::ReportCommand(Runtime &runtime, const Configuration &config, CatalogueStore &catalogue,
                             ReportOutput &output)
    : runtime_(runtime), config_(config), catalogue_(catalogue), output_(output),
      answer_(catalogue.newAnswer()), boxes_(runtime.dialogs)
{
}

// Defined here because the header only forward declares ReportOutput, and unique_ptr needs the
// complete type to delete it.
ReportCommand::~ReportCommand() = default;

void ReportCommand::run(const ReportRequest &request, QWidget *browserWindow)
{
    const ReportSelection selection =
        request.allFiles ? ReportSelection::AllFiles : ReportSelection::NewFiles;
    const QString answerPath = QDir::toNativeSeparators(answer_->path());
    runtime_.status.show(QStringLiteral("Working...please wait..."));
    WaitCursorScope waiting(runtime_.waitCursor);

    if (!answer_->remove()) {
        // Going on could show the answer of an earlier report.
        waiting.release();
        boxes_.oldAnswerNotDeleted(answerPath, answer_->lastError());
        finish(browserWindow, {});
        return;
    }

    const bool tablesOpen = catalogue_.open(Table::Source) && catalogue_.open(Table::Category)
        && catalogue_.open(Table::Files);
    // The report opens on the first rows; the rest are added while it shows.
    const AnswerBuild built = tablesOpen ? answer_->begin(request.sourceName, request.categoryName, selection)
                                         : AnswerBuild::QueryFailed;
    if (built != AnswerBuild::Built) {
        waiting.release();
        runtime_.sound.tone(100, 1000);
        if (built == AnswerBuild::CannotWrite)
            boxes_.answerNotWritten(answerPath);
    }

    // While it is built the table has rows: the first batch is in.
    std::optional<qint64> rows;
    if (answer_->open())
        rows = answer_->isBuilding() ? std::optional<qint64>(answer_->rowsReady()) : answer_->count();
    if (!rows) {
        finish(browserWindow, {});
        return;
    }
    if (*rows == 0) {
        waiting.release();
        boxes_.noRecordsSelected();
        finish(browserWindow, {});
        return;
    }

    ReportRenderer renderer(*answer_, selection, runtime_.clock.today());
    QString statusText;
    if (request.print) {
        printReport(renderer, waiting, &statusText);
    } else if (!renderer.startPagination(ReportRenderer::defaultPageLayout())) {
        waiting.release();
        boxes_.answerNotRead(answerPath);
    } else {
        waiting.release();
        hideWindow(browserWindow);
        output_.preview(renderer);
        if (browserWindow)
            browserWindow->show();
    }
    // A window closed before the answer was complete stops its build, and
    // leaves no half table behind.
    if (const AnswerBuild ended = answer_->finish(true);
        ended == AnswerBuild::CannotWrite || ended == AnswerBuild::QueryFailed) {
        runtime_.sound.tone(100, 1000);
        if (ended == AnswerBuild::CannotWrite)
            boxes_.answerNotWritten(answerPath);
    }
    finish(browserWindow, statusText);
}

void ReportCommand::printReport(ReportRenderer &renderer, WaitCursorScope &waiting, QString *savedText)
{
    if (output_.hasPrinter()) {
        const bool printed = output_.print(renderer);
        waiting.release();
        if (!printed)
            boxes_.reportNotPrinted(output_.lastError());
        return;
    }
    // Without a printer the paper copy becomes a PDF beside the answer table.
    const QString file =
        QDir::toNativeSeparators(nextReportPdfPath(catalogue_.aliases().priv(), runtime_.clock.today()));
    const bool saved = renderer.writePdf(file, ReportRenderer::defaultPageLayout());
    waiting.release();
    if (saved)
        *savedText = QStringLiteral("No printer is set up; the report was saved as %1").arg(file);
    else
        boxes_.reportNotSaved(file);
}

void ReportCommand::finish(QWidget *browserWindow, const QString &statusText)
{
    answer_->finish(true);
    runtime_.status.clear();
    if (!statusText.isEmpty())
        runtime_.status.show(statusText);
    if (browserWindow) {
        browserWindow->raise();
        browserWindow->activateWindow();
    }
}

} // namespace tarnwick
