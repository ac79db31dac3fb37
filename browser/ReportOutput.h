#pragma once

#include "catalogue/Outcome.h"
#include "runtime/Runtime.h"

#include <QDate>
#include <QString>

namespace tarnwick {

class ReportRenderer;

// The first free "newfiles-<yyyy-MM-dd>-<n>.pdf" in the directory.
QString nextReportPdfPath(const QString &directory, const QDate &date);

// Where a finished report goes: the default printer, or a preview window.
// The command reaches printer and window only through here.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual bool hasPrinter() const = 0;
    // Prints every page on the default printer without showing anything.
    virtual Outcome print(ReportRenderer &renderer) = 0;
    // Shows the pages in a modal window and returns when it is closed.
    virtual void preview(ReportRenderer &renderer) = 0;
};

class QtReportOutput final : public ReportOutput {
public:
    QtReportOutput(Runtime &runtime, QString privDirectory);
    bool hasPrinter() const override;
    Outcome print(ReportRenderer &renderer) override;
    void preview(ReportRenderer &renderer) override;

private:
    Runtime &runtime_;
    QString privDirectory_;
};

} // namespace tarnwick
