/*
 * Turns the rows of the answer table into measured pages and paints them with QPainter.
 * startPagination() fixes fonts, columns and line limits, reads the heading and finds the first
 * page; layOut() then extends pages_, which keeps just each page's first row number and whether
 * its group goes on. drawPage() reads again from that row and stops at the one that opens the next
 * page, so no row has to be held between pagination and drawing. All heights come from metrics and
 * columns set in startPagination(), so nothing can be measured or drawn before it. Errors travel
 * through fail(), which records them for failure() and lastError().
 */
#include "ReportRenderer.h"

#include "TextWrap.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>

#include <algorithm>

namespace tarnwick {

namespace {
constexpr qreal gap = 8;        // between columns
// Part of every row's height, so it too has to fit above the footer when a row is tested for its
// page.
constexpr qreal rowGap = 1.5;   // below each row
constexpr qreal groupGap = 4;   // above a group line
constexpr qreal fileNameWidth = 118;
constexpr qreal dateWidth = 62;
constexpr qreal seenWidth = 44;
const QColor newColour(0, 0, 255); // as the browser shows new files
const QColor groupFill(232, 232, 232);

// An invalid date gives an empty string, which leaves the date cell of such a row blank.
QString dateText(const QDate &date, QLocale::FormatType format)
{
    return date.isValid() ? QLocale().toString(date, format) : QString();
}
} // namespace

ReportRenderer::ReportRenderer(ReportAnswer &answer, ReportSelection selection, QDate runDate)
    : answer_(answer), selection_(selection), runDate_(runDate)
{
}

QPageLayout ReportRenderer::defaultPageLayout()
{
    // The locale's choice is just the fallback: a default printer that reports a valid page size
    // overrides it.
    QPageSize size(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                              : QPageSize::A4);
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid())
        size = printer.defaultPageSize();
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

QString ReportRenderer::title() const
{
    if (categoryName_.isEmpty() && sourceDescription_.isEmpty())
        return QStringLiteral("Report");
    // Both values go into one arg() call, so a "%2" inside the category name stays text and is not
    // taken for the second placeholder.
    return QStringLiteral("%1 \u2014 %2").arg(categoryName_, sourceDescription_);
}

// Returns false so that callers can write "return fail(...)" or "ok || fail(...)". Only
// startPagination() clears the record, so it describes the latest failure and is worth reading
// just after a call returned false.
bool ReportRenderer::fail(Failure failure, const QString &text)
{
    failure_ = failure;
    lastError_ = text;
    return false;
}

// Has to run before any of the height functions, since they dereference the optional metrics
// filled in here.
void ReportRenderer::setUpFonts()
{
    // Pixel sizes in a painter that works in points are point sizes on every
    // device; without hinting the advances do not depend on the resolution.
    QFont base;
    base.setStyleHint(QFont::SansSerif);
    base.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures, so "fi" in a file name stays two letters for searching
    // and copying from the PDF; scripts that need shaping still get it.
    base.setStyleStrategy(QFont::PreferNoShaping);
    bodyFont_ = base;
    bodyFont_.setPixelSize(9);
    boldFont_ = bodyFont_;
    boldFont_.setBold(true);
    smallFont_ = base;
    smallFont_.setPixelSize(8);
    titleFont_ = base;
    titleFont_.setPixelSize(15);
    titleFont_.setBold(true);
    // The metrics take the font as it is at this point, so they are built after all sizes and
    // weights are set; emplace() replaces those of an earlier pagination.
    body_.emplace(bodyFont_);
    bold_.emplace(boldFont_);
    small_.emplace(smallFont_);
    titleMetrics_.emplace(titleFont_);
}

bool ReportRenderer::scanHeading()
{
    // Asked in this order, a build that ends between the two is counted.
    const bool building = answer_.isBuilding();
    std::optional<qint64> count = answer_.knownCount();
    countKnown_ = count.has_value();
    // While the table is being built, the rows ready so far stand in as a lower bound, and
    // countKnown_ stays false. With neither a count nor a build under way there is nothing to go
    // by, and the scan fails.
    if (!count && building)
        count = answer_.rowsReady();
    if (!count)
        return fail(Failure::AnswerTable, answer_.lastError());
    rowCount_ = *count;
    // Cleared first because an empty table never calls the reader below; title() then falls back
    // to "Report" instead of showing names from an earlier scan.
    sourceDescription_.clear();
    categoryName_.clear();
    pathName_.clear();
    // The heading fields are taken from the first row alone: returning false ends the reading,
    // which does not count as a failure.
    const bool ok = answer_.read(1, [this](const AnswerRow &row) {
        sourceDescription_ = row.sourceDescription;
        categoryName_ = row.categoryName;
        pathName_ = row.pathName;
        return false;
    });
    return ok || fail(Failure::AnswerTable, answer_.lastError());
}

// Must reserve what drawHeader() uses. Below the page's own lines that is 6 points, the column
// headings and 3 more; the rule is drawn 1 point under the headings, which leaves 2 points before
// the first row.
qreal ReportRenderer::headerHeight(int page) const
{
    const qreal headings = 6 + bold_->lineSpacing() + 3;
    if (page == 0)
        return titleMetrics_->lineSpacing() + bold_->lineSpacing() + 2 * small_->lineSpacing()
            + headings;
    return small_->lineSpacing() + headings;
}

qreal ReportRenderer::footerHeight() const
{
    return small_->lineSpacing() + 6;
}

// drawGroup() spends this as the gap above, a grey bar one point taller than the text line, and
// one last point of space before the row.
qreal ReportRenderer::groupHeight() const
{
    return groupGap + bold_->lineSpacing() + 2;
}

bool ReportRenderer::startsGroup(const AnswerRow &row, const AnswerRow *previous) const
{
    // The all-files sort leads with the date: one group per date.
    return selection_ == ReportSelection::AllFiles && (!previous || previous->date != row.date);
}

bool ReportRenderer::showsName(const AnswerRow &row, const AnswerRow *previous) const
{
    // The new-files sort leads with the name: versions of one file stand
    // together under one name.
    return selection_ == ReportSelection::AllFiles || !previous
        || previous->fileName != row.fileName;
}

ReportRenderer::Flow ReportRenderer::pageTop(int page, bool continuesGroup) const
{
    return Flow{page, headerHeight(page), continuesGroup, std::nullopt};
}

ReportRenderer::Placement ReportRenderer::layOut(const AnswerRow &row, const AnswerRow *previous,
                                                 bool continuesGroup) const
{
    Placement placement;
    bool showName = true;
    if (previous) {
        placement.group = startsGroup(row, previous);
        showName = showsName(row, previous);
    } else {
        // A page of all files opens with the group line of its first row.
        placement.group = selection_ == ReportSelection::AllFiles;
        placement.continued = continuesGroup;
    }
    if (showName)
        placement.name = wrapText(row.fileName, *body_, columns_.fileNameWidth, maxLines_);
    placement.description = wrapText(row.description, *body_, columns_.descriptionWidth, maxLines_);
    // Name and description stand side by side, so the longer one sets the height: a name of 1 line
    // beside a description of 3 makes a row of 3 lines. A name that is not shown counts as 0.
    const qsizetype lines = std::max(placement.name.size(), placement.description.size());
    placement.height = qreal(lines) * body_->lineSpacing() + rowGap
        + (placement.group ? groupHeight() : 0);
    return placement;
}

// Advances the flow past the row. The placement depends on the row before it on the same page, so
// rows must be passed in table order, starting with the page's first row.
ReportRenderer::Placement ReportRenderer::place(Flow &flow, const AnswerRow &row) const
{
    const AnswerRow *previous = flow.previous ? &*flow.previous : nullptr;
    Placement placement = layOut(row, previous, flow.continuesGroup);
    // A page's first row always stays: maxLines_ keeps it within one page.
    if (previous && flow.y + placement.height > area_.height() - footerHeight()) {
        // If the row would not have started a group here, its group began on the old page and the
        // new one continues it. The assignment also empties flow.previous, so the pointer taken
        // from it above must not be used after this.
        flow = pageTop(flow.page + 1, !placement.group);
        // Measured afresh because a page's first row shows its name, and for all files a group
        // line, even where it needed neither on the old page; its height can therefore grow.
        placement = layOut(row, nullptr, flow.continuesGroup);
        placement.opensPage = true;
    }
    placement.top = flow.y;
    flow.y += placement.height;
    flow.previous = row;
    return placement;
}

bool ReportRenderer::startPagination(const QPageLayout &layout)
{
    paginated_ = false;
    complete_ = false;
    awaitingRows_ = false;
    pages_.clear();
    failure_ = Failure::None;
    lastError_.clear();
    layout_ = layout;
    area_ = layout.paintRect(QPageLayout::Point).size();
    setUpFonts();
    // The three fixed widths add up to 224 points, so the page must offer at least 336 across; the
    // rest is for gaps and the description. In height, four body lines must fit between the first
    // page's header and the footer.
    if (area_.width() < 3 * (fileNameWidth + dateWidth + seenWidth) / 2
        || area_.height() < headerHeight(0) + footerHeight() + 4 * body_->lineSpacing())
        return fail(Failure::PageTooSmall, QStringLiteral("The page is too small for the report."));
    columns_.fileName = 0;
    columns_.fileNameWidth = fileNameWidth;
    columns_.date = fileNameWidth + gap;
    columns_.dateWidth = dateWidth;
    columns_.seenWidth = std::max(seenWidth, bold_->horizontalAdvance(QStringLiteral("New/Seen")));
    // The last column is set from the right edge and the description gets what remains. On A4 with
    // half-inch margins the area is 523 points wide; with a last column of 44 it starts at 479,
    // and the description runs from 196 to 471, 275 points.
    columns_.seen = area_.width() - columns_.seenWidth;
    columns_.description = columns_.date + dateWidth + gap;
    columns_.descriptionWidth = columns_.seen - gap - columns_.description;

    if (!scanHeading())
        return false;

    const qreal limit = area_.height() - footerHeight();
    // Measured against page 0, whose header is the tallest, and with a group line, so a row cut to
    // this many lines fits on any page as its first. The division rounds down: 600 points at 10.5
    // a line give 57 lines, not 58.
    maxLines_ = std::max(
        1, int((limit - headerHeight(0) - groupHeight() - rowGap) / body_->lineSpacing()));

    // Row 1 is provisional until the first row read gives its real number. The entry is made
    // before any row is seen, so an empty report still has one page.
    pages_.push_back({1, false});
    firstRowKnown_ = false;
    paginated_ = true;
    // The first page's end: whether there is a second.
    return layOutThrough(0);
}

// Needs a successful startPagination(). True means that nothing failed, not that the pages are
// finished: the caller tells those cases apart with isComplete() and isAwaitingRows().
bool ReportRenderer::layOut(const std::function<bool()> &enough, bool waitForRows)
{
    if (!paginated_)
        return false;
    if (complete_)
        return true;
    // Without waiting, only the rows already in the answer table: whether it
    // is still being built is asked first, so that a table just finished
    // gives all its rows.
    const bool building = !waitForRows && answer_.isBuilding();
    const qint64 ready = building ? answer_.rowsReady() : 0;
    awaitingRows_ = false;
    if (!countKnown_) {
        if (const std::optional<qint64> count = answer_.knownCount()) {
            rowCount_ = *count;
            countKnown_ = true;
        } else if (building) {
            // The larger value is kept, so the provisional count in the heading never goes down.
            rowCount_ = std::max(rowCount_, ready);
        }
    }
    // The last page's first row is not in the table yet. If that page starts at row 41 and 40 rows
    // are ready, there is nothing to place.
    if (building && ready < pages_.back().firstRow) {
        awaitingRows_ = true;
        return true;
    }
    // From the last page found: its rows are placed again from its top, as
    // drawing places them, until enough pages are known or the rows end.
    const int last = pageCount() - 1;
    Flow flow = pageTop(last, pages_.back().continuesGroup);
    bool stopped = false;
    const bool ok = answer_.read(pages_.back().firstRow, [&](const AnswerRow &row) {
        if (!firstRowKnown_) {
            pages_.front().firstRow = row.row;
            firstRowKnown_ = true;
        }
        const Placement placement = place(flow, row);
        if (placement.opensPage) {
            // place() has already moved the flow to the new page, so its flag belongs to the page
            // being recorded. drawPage() needs it to repeat the group line as continued.
            pages_.push_back({row.row, flow.continuesGroup});
            // Asked only when a page has just started, so a call stops on a page boundary and
            // pages_ gains at least one page unless the rows run out first.
            if (enough()) {
                stopped = true;
                return false;
            }
        }
        // The last row that was ready has been placed. The part-filled page is not saved; the next
        // call places its rows again from the top, together with the new ones.
        if (building && row.row >= ready) {
            awaitingRows_ = stopped = true;
            return false;
        }
        return true;
    });
    if (!ok) {
        // The pages found so far are dropped, and drawPage() refuses to draw until
        // startPagination() has succeeded again.
        pages_.clear();
        paginated_ = false;
        return fail(Failure::AnswerTable, answer_.lastError());
    }
    // Only running out of rows completes the layout. If the row that opened a page was also the
    // last one, it takes another call to find that out.
    complete_ = !stopped;
    if (complete_ && !countKnown_) {
        const std::optional<qint64> count = answer_.count();
        if (!count)
            return fail(Failure::AnswerTable, answer_.lastError());
        rowCount_ = *count;
        countKnown_ = true;
    }
    return true;
}

// Also returns true when the rows end before this page, so a caller must still compare the page
// with pageCount().
bool ReportRenderer::layOutThrough(int page)
{
    // A page's end is known once the page after it starts.
    if (paginated_ && pageCount() > page + 1)
        return true;
    return layOut([&] { return pageCount() > page + 1; }, true);
}

// The time is checked once per new page, so a call can overrun its budget by the work for one
// page, and even a budget of 0 makes progress when rows are ready.
bool ReportRenderer::layOutMore(std::chrono::milliseconds budget)
{
    QElapsedTimer timer;
    timer.start();
    return layOut([&] { return timer.elapsed() >= budget.count(); }, false);
}

bool ReportRenderer::paginate(const QPageLayout &layout)
{
    return startPagination(layout) && layOut([] { return false; }, true);
}

// Moves y down by the same steps that headerHeight() adds up; a line added here has to be added
// there too, or the rows will overlap the header. drawText() takes the baseline, hence the ascent
// in each position.
void ReportRenderer::drawHeader(QPainter &painter, int page) const
{
    const qreal width = area_.width();
    const QString kind = selection_ == ReportSelection::NewFiles ? QStringLiteral("New files")
                                                                 : QStringLiteral("All files");
    qreal y = 0;
    painter.setPen(Qt::black);
    if (page == 0) {
        painter.setFont(titleFont_);
        painter.drawText(QPointF(0, y + titleMetrics_->ascent()),
                         titleMetrics_->elidedText(drawableText(categoryName_), Qt::ElideRight, width));
        y += titleMetrics_->lineSpacing();
        painter.setFont(boldFont_);
        painter.drawText(QPointF(0, y + bold_->ascent()),
                         bold_->elidedText(drawableText(sourceDescription_), Qt::ElideRight, width));
        y += bold_->lineSpacing();
        painter.setFont(smallFont_);
        QString files =
            rowCount_ == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(rowCount_);
        if (!countKnown_)
            files = QStringLiteral("at least %1 files").arg(rowCount_);
        QString line = kind + QStringLiteral(" \u00b7 ") + files;
        if (!pathName_.isEmpty())
            line += QStringLiteral(" \u00b7 Path ") + drawableText(pathName_);
        painter.drawText(QPointF(0, y + small_->ascent()),
                         small_->elidedText(line, Qt::ElideRight, width));
        y += small_->lineSpacing();
        painter.drawText(QPointF(0, y + small_->ascent()),
                         QStringLiteral("Run ") + dateText(runDate_, QLocale::LongFormat));
        y += small_->lineSpacing();
    } else {
        painter.setFont(smallFont_);
        // The right-hand text is measured first, because the running title is shortened to the
        // width it leaves.
        const qreal kindWidth = small_->horizontalAdvance(kind);
        painter.drawText(QPointF(width - kindWidth, y + small_->ascent()), kind);
        const QString running = drawableText(categoryName_) + QStringLiteral(" \u00b7 ")
            + drawableText(sourceDescription_);
        painter.drawText(QPointF(0, y + small_->ascent()),
                         small_->elidedText(running, Qt::ElideRight, width - kindWidth - gap));
        y += small_->lineSpacing();
    }
    y += 6;
    painter.setFont(boldFont_);
    const qreal base = y + bold_->ascent();
    painter.drawText(QPointF(columns_.fileName, base), QStringLiteral("File Name"));
    painter.drawText(QPointF(columns_.date, base), QStringLiteral("Date"));
    painter.drawText(QPointF(columns_.description, base), QStringLiteral("Description"));
    painter.drawText(QPointF(columns_.seen, base), QStringLiteral("New/Seen"));
    y += bold_->lineSpacing() + 1;
    painter.setPen(QPen(Qt::black, 0.75));
    painter.drawLine(QPointF(0, y), QPointF(width, y));
}

void ReportRenderer::drawFooter(QPainter &painter, int page) const
{
    const qreal top = area_.height() - footerHeight();
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawLine(QPointF(0, top + 2), QPointF(area_.width(), top + 2));
    painter.setFont(smallFont_);
    // The text line ends exactly at the lower edge of the area, as footerHeight() is these 6
    // points plus one line.
    const qreal base = top + 6 + small_->ascent();
    painter.drawText(QPointF(0, base), QStringLiteral("Run ") + dateText(runDate_, QLocale::ShortFormat));
    // Until every page is laid out, the count is not known yet.
    const QString number = complete_ ? QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount())
                                     : QStringLiteral("Page %1").arg(page + 1);
    painter.drawText(QPointF(area_.width() - small_->horizontalAdvance(number), base), number);
}

QString ReportRenderer::groupText(const AnswerRow &row) const
{
    return row.date.isValid() ? dateText(row.date, QLocale::LongFormat) : QStringLiteral("No date");
}

// No value gives an empty cell, 0 "New" and 1 "Seen"; other values are shown as the number itself.
QString ReportRenderer::seenText(const AnswerRow &row) const
{
    if (!row.seenInLastUpload)
        return {};
    if (*row.seenInLastUpload == 0)
        return QStringLiteral("New");
    if (*row.seenInLastUpload == 1)
        return QStringLiteral("Seen");
    return QString::number(*row.seenInLastUpload);
}

void ReportRenderer::drawGroup(QPainter &painter, qreal y, const AnswerRow &row, bool continued) const
{
    const qreal top = y + groupGap;
    painter.fillRect(QRectF(0, top, area_.width(), bold_->lineSpacing() + 1), groupFill);
    painter.setPen(Qt::black);
    painter.setFont(boldFont_);
    QString text = groupText(row);
    if (continued)
        text += QStringLiteral(" (continued)");
    painter.drawText(QPointF(2, top + bold_->ascent() + 0.5), text);
}

// Expects a placement made by place() for this very row: the wrapped lines are drawn as they
// stand, without checking the room left.
void ReportRenderer::drawRow(QPainter &painter, const AnswerRow &row, const Placement &placement) const
{
    qreal y = placement.top;
    if (placement.group) {
        drawGroup(painter, y, row, placement.continued);
        y += groupHeight();
    }
    const qreal ascent = body_->ascent();
    const qreal line = body_->lineSpacing();
    const bool isNew = row.seenInLastUpload && *row.seenInLastUpload == 0;
    painter.setFont(bodyFont_);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < placement.name.size(); ++i)
        painter.drawText(QPointF(columns_.fileName, y + ascent + qreal(i) * line),
                         placement.name.at(i));
    painter.drawText(QPointF(columns_.date, y + ascent),
                     body_->elidedText(dateText(row.date, QLocale::ShortFormat), Qt::ElideRight,
                                       columns_.dateWidth));
    // The colour changes only here, so for a new file the description and the last column are blue
    // while name and date stay black.
    painter.setPen(isNew ? newColour : QColor(Qt::black));
    for (qsizetype i = 0; i < placement.description.size(); ++i)
        painter.drawText(QPointF(columns_.description, y + ascent + qreal(i) * line),
                         placement.description.at(i));
    painter.drawText(QPointF(columns_.seen, y + ascent), seenText(row));
}

// A page not found yet returns false without recording a failure, so lastError() may then be empty
// or date from an earlier call.
bool ReportRenderer::drawPage(QPainter &painter, int page)
{
    if (!paginated_ || page < 0 || page >= pageCount())
        return false;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawHeader(painter, page);
    const PageStart start = pages_[size_t(page)];
    Flow flow = pageTop(page, start.continuesGroup);
    bool ok = true;
    // Without rows the page consists of header and footer alone.
    if (rowCount_ > 0) {
        ok = answer_.read(start.firstRow, [&](const AnswerRow &row) {
            const Placement placement = place(flow, row);
            // This row belongs to the next page. Ending the read here is the normal end of a page,
            // and ok stays true.
            if (placement.opensPage)
                return false;
            drawRow(painter, row, placement);
            return true;
        });
    }
    drawFooter(painter, page);
    painter.restore();
    return ok || fail(Failure::AnswerTable, answer_.lastError());
}

bool ReportRenderer::render(QPagedPaintDevice &device)
{
    // All pages are found before the first is drawn, so each footer can carry the total.
    if (!paginate(device.pageLayout()))
        return false;
    QPainter painter;
    const QString unwritable = QStringLiteral("The report cannot be written to its output.");
    if (!painter.begin(&device))
        return fail(Failure::Output, unwritable);
    // Converts points to device units: at 1200 dpi one point is about 16.67 units.
    const qreal sx = device.logicalDpiX() / 72.0;
    const qreal sy = device.logicalDpiY() / 72.0;
    bool ok = true;
    for (int page = 0; ok && page < pageCount(); ++page) {
        // The device begins with a page of its own, so a new one is requested only from the second
        // page on.
        if (page > 0 && !device.newPage()) {
            ok = fail(Failure::Output, unwritable);
            break;
        }
        // The scale is undone after each page; otherwise the factors would multiply from page to
        // page.
        painter.save();
        painter.scale(sx, sy);
        ok = drawPage(painter, page);
        painter.restore();
    }
    painter.end();
    return ok;
}

bool ReportRenderer::writePdf(const QString &fileName, const QPageLayout &layout)
{
    // Scanned here because title() needs the names before render() runs, which scans the heading
    // again for its own pagination.
    if (!scanHeading())
        return false;
    QPdfWriter writer(fileName);
    writer.setPageLayout(layout);
    writer.setCreator(QStringLiteral("Tarnwick"));
    writer.setTitle(title());
    if (!render(writer)) {
        // A general output failure gets a text that names the file; errors from the answer table
        // or the page size keep their own, more exact text.
        if (failure_ == Failure::None || failure_ == Failure::Output)
            lastError_ = QStringLiteral("%1 cannot be written.").arg(fileName);
        return false;
    }
    return true;
}

} // namespace tarnwick
