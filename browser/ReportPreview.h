#pragma once

#include "runtime/Runtime.h"

#include <QDialog>
#include <QPageLayout>

#include <chrono>

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QTimer;

namespace tarnwick {

class ReportRenderer;

// Paints one page of the report as it will come out of the printer.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    ReportPageView(ReportRenderer &renderer, QWidget *parent = nullptr);
    void setPage(int page);
    int page() const { return page_; }
    void setZoom(qreal zoom);
    qreal zoom() const { return zoom_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReportRenderer &renderer_;
    int page_ = 0;
    qreal zoom_ = 1;
};

// The report window for viewing: the pages one at a time, with Print and
// Save as PDF. The renderer must have started its pagination before the
// window opens; the window lays out the rest while it is open.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(Runtime &runtime, ReportRenderer &renderer, QString privDirectory,
                  QWidget *parent = nullptr);

    ReportPageView *pageView() const { return view_; }
    void showPage(int page);
    // The actions behind the buttons; false when the output failed (a stop
    // box has then said why).
    bool printTo(QPrinter &printer);
    bool saveAsPdf(const QString &fileName);
    // Where Save as PDF opens the file chooser.
    QString suggestedPdfPath() const;

private:
    // Longest stretch of laying out between two events.
    static constexpr std::chrono::milliseconds layoutSliceMs{20};
    // Between looks for rows while the answer table is built.
    static constexpr int awaitRowsMs = 10;

    void print();
    void save();
    void updatePageControls();
    void layOutMore();
    void restartLayout();

    Runtime &runtime_;
    ReportRenderer &renderer_;
    QString privDirectory_;
    QPageLayout layout_;
    ReportPageView *view_;
    QScrollArea *scroll_;
    QLabel *pageLabel_;
    QLabel *message_;
    QPushButton *previous_;
    QPushButton *next_;
    QTimer *layoutTimer_;
    BoxOwner boxOwner_{runtime_.dialogs, this}; // the save and print boxes stand over the report
};

} // namespace tarnwick
