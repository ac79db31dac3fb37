#pragma once

#include "BrowserBoxes.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/ReportAnswer.h"
#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QString>

#include <memory>

class QWidget;

namespace tarnwick {

class ReportOutput;
class ReportRenderer;

struct ReportRequest {
    QString sourceName;
    QString categoryName;
    bool allFiles; // Shift held: all files of the category, else the new ones
    bool print;    // Ctrl held: to the printer, else in a window
};

// The report command of `reportButton`: from "Working...please wait..." to
// bringing the browser back to the front. Boxes, sounds and the status line
// go through the runtime; printer and preview window through a ReportOutput.
class ReportCommand {
public:
    ReportCommand(Runtime &runtime, const Configuration &config, CatalogueStore &catalogue);
    ReportCommand(Runtime &runtime, const Configuration &config, CatalogueStore &catalogue,
                  ReportOutput &output);
    ~ReportCommand();

    // The browser window is hidden while the preview shows and raised after.
    void run(const ReportRequest &request, QWidget *browserWindow);

    ReportAnswer &answerTable() { return *answer_; }

private:
    // To the printer, or as a PDF when there is none; the waiting pointer
    // goes before any box. `savedText` names the PDF for the status line.
    void printReport(ReportRenderer &renderer, WaitCursorScope &waiting, QString *savedText);
    void finish(QWidget *browserWindow, const QString &statusText);

    Runtime &runtime_;
    Configuration config_;
    CatalogueStore &catalogue_;
    std::unique_ptr<ReportOutput> ownOutput_;
    ReportOutput &output_;
    std::unique_ptr<ReportAnswer> answer_;
    BrowserBoxes boxes_;
};

} // namespace tarnwick
