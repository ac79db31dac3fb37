#pragma once

#include "catalogue/AnswerTable.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QString>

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
    ReportRenderer(AnswerTable &answer, ReportSelection selection, QDate runDate);

    // The default printer's paper (or A4) with half-inch margins.
    static QPageLayout defaultPageLayout();

    // Breaks the rows into pages of this layout. False when the answer
    // table cannot be read.
    bool paginate(const QPageLayout &layout);
    bool isPaginated() const { return paginated_; }
    const QPageLayout &pageLayout() const { return layout_; }
    int pageCount() const { return int(pages_.size()); }
    qint64 rowCount() const { return rowCount_; }

    // Draws one page (0-based) of the last pagination. The painter works in
    // points with its origin at the top-left corner of the layout's paint rect.
    bool drawPage(QPainter &painter, int page);

    // Paginates for the device's own page layout and draws every page.
    bool render(QPagedPaintDevice &device);
    bool writePdf(const QString &fileName, const QPageLayout &layout);

    // Reads the row count and the title fields from the answer table.
    bool scanHeading();
    QString title() const;
    QString errorText() const { return error_; }

private:
    struct PageStart {
        qint64 firstRow;
        bool continuesGroup; // the page opens inside a group of the page before
    };
    struct Columns {
        qreal fileName, date, description, seen; // left edges
        qreal fileNameWidth, dateWidth, descriptionWidth, seenWidth;
    };

    void setUpFonts();
    qreal headerHeight(int page) const;
    qreal footerHeight() const;
    qreal rowHeight(const AnswerRow &row, bool showName) const;
    qreal groupHeight() const;
    bool startsGroup(const AnswerRow &row, const AnswerRow *previous) const;
    bool showsName(const AnswerRow &row, const AnswerRow *previous) const;
    void drawHeader(QPainter &painter, int page) const;
    void drawFooter(QPainter &painter, int page) const;
    void drawGroup(QPainter &painter, qreal y, const AnswerRow &row, bool continued) const;
    qreal drawRow(QPainter &painter, qreal y, const AnswerRow &row, bool showName) const;
    QString groupText(const AnswerRow &row) const;
    QString seenText(const AnswerRow &row) const;

    AnswerTable &answer_;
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
    QString error_;
};

// Greedy word wrap with the same font metrics everywhere; words wider than
// the width are broken. At most `maxLines` lines, the last one marked "…"
// when text had to be left out.
QStringList wrapText(const QString &text, const QFontMetricsF &metrics, qreal width, int maxLines);

} // namespace tarnwick
