#pragma once

#include "catalogue/ReportAnswer.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace tarnwick {

// The report ":Cica:newfiles": the answer table's rows on pages, drawn with
// QPainter onto any paged device and, one page at a time, by the preview.
// Rows are read from the answer table page by page, never all at once.
// Everything is laid out in points (1/72 inch), so every device and the
// preview break the pages at the same rows.
class ReportRenderer {
public:
    ReportRenderer(ReportAnswer &answer, ReportSelection selection, QDate runDate);

    // The default printer's paper (or A4) with half-inch margins.
    static QPageLayout defaultPageLayout();

    // Breaks the rows into pages of this layout. False when the answer
    // table cannot be read.
    bool paginate(const QPageLayout &layout);
    // The same a part at a time, for the preview: startPagination() lays out
    // the first page, layOutThrough() every page up to one, layOutMore() for
    // about as long as given. Each finds where the pages begin exactly as
    // paginate() does, so the pages are the same. While the answer table is
    // still being built, layOutMore() never waits for rows; the others do.
    bool startPagination(const QPageLayout &layout);
    bool layOutThrough(int page);
    bool layOutMore(std::chrono::milliseconds budget);
    bool isPaginated() const { return paginated_; }
    // Every page is laid out; until then the page footers carry no count.
    bool isComplete() const { return complete_; }
    // layOutMore() found no further rows yet: the answer table is still
    // being built, and layOutMore() lays out nothing until it has more.
    bool isAwaitingRows() const { return awaitingRows_; }
    const QPageLayout &pageLayout() const { return layout_; }
    // The pages laid out so far: all of them once complete.
    int pageCount() const { return int(pages_.size()); }
    qint64 rowCount() const { return rowCount_; }
    // Whether rowCount() is the answer's count, or only the rows built so
    // far (the heading then says "at least"); known once complete.
    bool isCountKnown() const { return countKnown_; }

    // Draws one page (0-based) of the last pagination. The painter works in
    // points with its origin at the top-left corner of the layout's paint rect.
    bool drawPage(QPainter &painter, int page);

    // Paginates for the device's own page layout and draws every page.
    bool render(QPagedPaintDevice &device);
    bool writePdf(const QString &fileName, const QPageLayout &layout);

    // Reads the row count and the title fields from the answer table; while
    // it is built, the count as far as it is known.
    bool scanHeading();
    QString title() const;
    QString categoryName() const { return categoryName_; }
    // What stopped the last scan, pagination or drawing, and its text.
    enum class Failure { None, AnswerTable, PageTooSmall, Output };
    Failure failure() const { return failure_; }
    QString lastError() const { return lastError_; }

private:
    struct PageStart {
        qint64 firstRow;
        bool continuesGroup; // the page opens inside a group of the page before
    };
    struct Columns {
        qreal fileName, date, description, seen; // left edges
        qreal fileNameWidth, dateWidth, descriptionWidth, seenWidth;
    };
    // Where the rows have got to while they are laid out one after another.
    struct Flow {
        int page = 0;
        qreal y = 0;                       // below the last row placed
        bool continuesGroup = false;       // of the page's first row
        std::optional<AnswerRow> previous; // on this page; none at its top
    };
    // One row as it stands on its page: what it shows, where, how tall.
    struct Placement {
        bool opensPage = false; // it did not fit and opens the next page
        bool group = false;     // a group line (the date) stands above it
        bool continued = false; // that line goes on with the page before's group
        qreal top = 0;          // of the group line, or of the row without one
        qreal height = 0;       // group line included
        QStringList name;       // empty when the name is not shown
        QStringList description;
    };

    bool fail(Failure failure, const QString &text);
    void setUpFonts();
    qreal headerHeight(int page) const;
    qreal footerHeight() const;
    qreal groupHeight() const;
    bool startsGroup(const AnswerRow &row, const AnswerRow *previous) const;
    bool showsName(const AnswerRow &row, const AnswerRow *previous) const;
    Flow pageTop(int page, bool continuesGroup) const;
    // Pagination and drawing both walk the rows through this, so a page is
    // drawn with exactly the rows it was given: the next row to place on the
    // flow's page, or at the top of the next page when it does not fit.
    Placement place(Flow &flow, const AnswerRow &row) const;
    Placement layOut(const AnswerRow &row, const AnswerRow *previous, bool continuesGroup) const;
    // Finds further page starts until `enough` says so after one, or the
    // rows end; without `waitForRows`, or the rows built so far end.
    bool layOut(const std::function<bool()> &enough, bool waitForRows);
    void drawHeader(QPainter &painter, int page) const;
    void drawFooter(QPainter &painter, int page) const;
    void drawGroup(QPainter &painter, qreal y, const AnswerRow &row, bool continued) const;
    void drawRow(QPainter &painter, const AnswerRow &row, const Placement &placement) const;
    QString groupText(const AnswerRow &row) const;
    QString seenText(const AnswerRow &row) const;

    ReportAnswer &answer_;
    ReportSelection selection_;
    QDate runDate_;
    QString sourceDescription_;
    QString categoryName_;
    QString pathName_;
    qint64 rowCount_ = 0;

    QPageLayout layout_;
    QSizeF area_; // paint rect size in points
    Columns columns_{};
    QFont bodyFont_, boldFont_, titleFont_, smallFont_;
    std::optional<QFontMetricsF> body_, bold_, titleMetrics_, small_;
    int maxLines_ = 1;
    std::vector<PageStart> pages_;
    bool paginated_ = false;
    bool complete_ = false;
    bool awaitingRows_ = false;
    bool countKnown_ = false;
    bool firstRowKnown_ = false; // the first page's first row was read
    Failure failure_ = Failure::None;
    QString lastError_;
};

} // namespace tarnwick
