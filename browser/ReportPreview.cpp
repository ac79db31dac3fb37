/*
 * Shows a report one page at a time in a dialog, from which it can be printed or saved as PDF. The
 * page view paints a single page, while the dialog moves between pages, has the renderer lay them
 * out first, and keeps the label and buttons in step. A timer lays out the remaining pages in
 * short slices, so the page count can grow while the window is open. Window, printer and PDF share
 * one renderer: whatever lays the pages out for another paper must be followed by restartLayout(),
 * which goes back to the window's own layout.
 */
#include "ReportPreview.h"

#include "BrowserBoxes.h"
#include "ReportOutput.h"
#include "ReportPdfPlace.h"
#include "ReportRenderer.h"

#include "catalogue/Aliases.h"
#include "runtime/PlainText.h"
#include "widgets/Eliding.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace tarnwick {

namespace {
constexpr int paperMargin = 12; // grey around the paper, in pixels
}

ReportPageView::ReportPageView(ReportRenderer &renderer, QWidget *parent)
    : QWidget(parent), renderer_(renderer)
{
    setObjectName(QStringLiteral("pageView"));
    // Pixels per point, a point being 1/72 inch: at 96 dpi the zoom is 1.333 and the page appears
    // at its paper size.
    zoom_ = logicalDpiX() / 72.0;
    // Qt no longer clears the background, so paintEvent() must go on filling the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReportPageView::setPage(int page)
{
    // Only pages laid out so far can be shown: with 3 of them, a request for page 3 gives index 2.
    // With none the index is 0, never -1. Callers that want a later page call layOutThrough()
    // first.
    page_ = std::clamp(page, 0, std::max(0, renderer_.pageCount() - 1));
    update();
}

void ReportPageView::setZoom(qreal zoom)
{
    zoom_ = std::clamp(zoom, 0.25, 8.0);
    updateGeometry();
    // The scroll area does not resize its widget by itself, so the new size is set here.
    resize(sizeHint());
    update();
}

QSize ReportPageView::sizeHint() const
{
    // Page sizes are in points, the margin in pixels, so only the paper is scaled: 600 by 800
    // points at zoom 1.5 gives 900 + 24 by 1200 + 24 pixels.
    const QSizeF paper = renderer_.pageLayout().fullRect(QPageLayout::Point).size() * zoom_;
    return QSize(int(paper.width()) + 2 * paperMargin, int(paper.height()) + 2 * paperMargin);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    const QPageLayout &layout = renderer_.pageLayout();
    const QRectF paper(QPointF(paperMargin, paperMargin),
                       layout.fullRect(QPageLayout::Point).size() * zoom_);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(paper.adjusted(-0.5, -0.5, 0.5, 0.5));
    // Switched on after the frame is drawn, so that smoothing touches the page's contents and not
    // the border.
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the corner of the printable area. The offset is already in pixels, so it
    // has to come before scale(); from there on the renderer draws in points.
    painter.translate(paper.topLeft() + layout.paintRect(QPageLayout::Point).topLeft() * zoom_);
    painter.scale(zoom_, zoom_);
    renderer_.drawPage(painter, page_);
}

ReportPreview::ReportPreview(Runtime &runtime, ReportRenderer &renderer, QString privDirectory,
                             QWidget *parent)
    : QDialog(parent), runtime_(runtime), renderer_(renderer),
      privDirectory_(std::move(privDirectory)), layout_(renderer.pageLayout())
{
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(plainWindowTitle(renderer_.title()));

    auto *printButton = new QPushButton(tr("&Print..."), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(tr("Print the report (Ctrl+P)"));
    auto *saveButton = new QPushButton(tr("&Save as PDF..."), this);
    saveButton->setObjectName(QStringLiteral("savePdfButton"));
    saveButton->setToolTip(tr("Save the report as a PDF file (Ctrl+S)"));
    previous_ = new QPushButton(tr("P&revious"), this);
    previous_->setObjectName(QStringLiteral("previousPageButton"));
    previous_->setToolTip(tr("Previous page (Page Up)"));
    next_ = new QPushButton(tr("&Next"), this);
    next_->setObjectName(QStringLiteral("nextPageButton"));
    next_->setToolTip(tr("Next page (Page Down)"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    // A long file name is shortened in the middle and never widens the window.
    message_ = new ElidingLabel(Qt::ElideMiddle, this);
    message_->setObjectName(QStringLiteral("messageLabel"));
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *closeButton = new QPushButton(tr("&Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Push buttons in a dialog are auto-default, and Enter could otherwise press one of them, such
    // as Print.
    for (QPushButton *button : {printButton, saveButton, previous_, next_, closeButton})
        button->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(printButton);
    bar->addWidget(saveButton);
    bar->addSpacing(16);
    bar->addWidget(previous_);
    bar->addWidget(pageLabel_);
    bar->addWidget(next_);
    bar->addSpacing(16);
    bar->addWidget(message_, 1);
    bar->addWidget(closeButton);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    view_ = new ReportPageView(renderer_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_->resize(view_->sizeHint());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(printButton, &QPushButton::clicked, this, &ReportPreview::print);
    connect(saveButton, &QPushButton::clicked, this, &ReportPreview::save);
    connect(previous_, &QPushButton::clicked, this, [this] { showPage(view_->page() - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(view_->page() + 1); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::Print, [this] { print(); });
    shortcut(QKeySequence::Save, [this] { save(); });
    // These keys work even where the matching button is disabled, and rely on the clamp in
    // setPage(): Page Up on the first page asks for -1 and stays on 0.
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { showPage(view_->page() + 1); });
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { showPage(view_->page() - 1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(0); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        // Asks for a page far beyond any report's end to have the rest laid out. The count is read
        // afterwards, since laying out can raise it.
        renderer_.layOutThrough(std::numeric_limits<int>::max() - 1);
        showPage(renderer_.pageCount() - 1);
    });

    // The pages after the first are laid out while the window is open, a
    // part at a time between events.
    layoutTimer_ = new QTimer(this);
    layoutTimer_->setInterval(0);
    connect(layoutTimer_, &QTimer::timeout, this, &ReportPreview::layOutMore);
    if (!renderer_.isComplete())
        layoutTimer_->start();

    // The page at its size, as far as the screen has room: scaled up, the
    // window scrolls rather than reach past the screen's edges.
    const QSize page = view_->sizeHint();
    // A page view of 820 by 1150 pixels gives a window of 884 by 900; on a screen with 1024 by 768
    // available, the limit is 1008 by 720 and the window becomes 884 by 720.
    QSize size(page.width() + 64, std::min(page.height() + 80, 900));
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    resize(size);
    updatePageControls();
}

void ReportPreview::layOutMore()
{
    // Noted before the slice is laid out, so that the one tick in which the count becomes known
    // can be told apart and the page repainted then.
    const bool counted = renderer_.isCountKnown();
    if (!renderer_.isPaginated() || !renderer_.layOutMore(layoutSliceMs) || renderer_.isComplete()) {
        layoutTimer_->stop();
        view_->update(); // the page footers now carry the count
    } else {
        // Caught up with the answer table while it is built: look again
        // shortly instead of spinning.
        layoutTimer_->setInterval(renderer_.isAwaitingRows() ? awaitRowsMs : 0);
        if (!counted && renderer_.isCountKnown())
            view_->update(); // the heading has its count now
    }
    // Needed after every slice: the number of pages in the label may have grown, and Next may have
    // to change.
    updatePageControls();
}

void ReportPreview::restartLayout()
{
    // The reader's place is noted first, and the pages up to it are laid out again before
    // setPage(). With only one page ready, the clamp there would throw a reader on page 7 back to
    // the first.
    const int page = view_->page();
    renderer_.startPagination(layout_);
    renderer_.layOutThrough(page);
    view_->setPage(page);
    updatePageControls();
    // layOutMore() stops the timer once the layout is complete, so a new layout has to start it
    // again.
    if (!renderer_.isComplete())
        layoutTimer_->start();
}

void ReportPreview::showPage(int page)
{
    // Must come before setPage(): with five pages laid out, a request for index 5 would otherwise
    // stay on index 4.
    renderer_.layOutThrough(page);
    view_->setPage(page);
    // A new page is shown from its top left corner, however far the last one was scrolled.
    scroll_->ensureVisible(0, 0);
    updatePageControls();
}

void ReportPreview::updatePageControls()
{
    // While the layout goes on, the count is only a lower bound. On the fifth of five pages ready,
    // the label reads "Page 5 of at least 5" and Next stays enabled, since pressing it lays out
    // the sixth if there is one.
    const int count = renderer_.pageCount();
    const int page = view_->page() + 1;
    pageLabel_->setText(renderer_.isComplete() ? tr("Page %1 of %2").arg(page).arg(count)
                                               : tr("Page %1 of at least %2").arg(page).arg(count));
    previous_->setEnabled(view_->page() > 0);
    next_->setEnabled(page < count || !renderer_.isComplete());
}

bool ReportPreview::printTo(QPrinter &printer)
{
    const bool ok = renderer_.render(printer);
    // Read before restartLayout() puts the renderer to work again, so the box shows the error of
    // the printing itself.
    const QString error = renderer_.lastError();
    // Printing lays the pages out for the printer's paper; the window keeps its own.
    restartLayout();
    if (!ok)
        BrowserBoxes(runtime_.dialogs).reportNotPrinted(error);
    return ok;
}

bool ReportPreview::saveAsPdf(const QString &fileName)
{
    const bool ok = renderer_.writePdf(fileName, layout_);
    const QString error = renderer_.lastError();
    // On the window's own paper: when written whole, the pages are laid out.
    if (!ok || !renderer_.isComplete())
        restartLayout();
    // When the PDF was written whole, restartLayout() is skipped, and this call alone brings the
    // final count into the label.
    updatePageControls();
    if (!ok) {
        BrowserBoxes(runtime_.dialogs).reportNotSaved(fileName, error);
        return false;
    }
    message_->setText(tr("Saved as %1").arg(QDir::toNativeSeparators(fileName)));
    // Reached only after a successful save. The result is ignored on purpose of the return value's
    // meaning: a folder that cannot be stored does not turn the save into a failure.
    rememberReportPdfFolder(Aliases(QString(), privDirectory_).settingsFile(), fileName);
    return true;
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog opens with the window's paper; if another is chosen there, the renderer lays the
    // pages out for that one. The layout timer keeps running while the dialog is open.
    printer.setPageLayout(layout_);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Report"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

QString ReportPreview::suggestedPdfPath() const
{
    // The last folder saved into comes first, then the documents folder, then the private
    // directory.
    const QString folder = reportPdfFolder(Aliases(QString(), privDirectory_).settingsFile(),
                                           runtime_.dialogs.documentsFolder(), privDirectory_);
    return QDir(folder).filePath(reportPdfName(renderer_.categoryName(), runtime_.clock.today()));
}

void ReportPreview::save()
{
    const QString fileName = runtime_.dialogs.saveFileName(tr("Save Report as PDF"), suggestedPdfPath(),
                                                           tr("PDF files (*.pdf)"));
    // An empty name ends the command with nothing written and no message.
    if (!fileName.isEmpty())
        saveAsPdf(fileName);
}

} // namespace tarnwick
