/*
 * Keeps the four column widths in step with the visible rows, the viewport's width and the user's
 * dragging. Scrolling, a viewport resize, a model reset and a drag all end in fit(), which
 * measures the text and sets every column. Widths the user chose live in user_ and override the
 * measured ones in name_ and date_. The flag fitting_ tells the class's own width changes from the
 * user's.
 */
#include "FileColumns.h"

#include "FileListModel.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>

namespace tarnwick {

// The view needs its model before this runs: the reset signal is connected to the model set at
// that moment.
FileColumns::FileColumns(QTableView *view, Widths least)
    : QObject(view), view_(view), viewport_(view->viewport()), least_(least)
{
    viewport_->installEventFilter(this);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fit(); });
    QHeaderView *header = view_->horizontalHeader();
    header->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The header emits this for setColumnWidth() as well as for a drag, so changes made inside
    // fit() are left out.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!fitting_)
            userResized(column, width);
    });
    connect(view_->model(), &QAbstractItemModel::modelReset, this, [this] {
        // A reset brings other rows, so the widths grown for the old ones are dropped; the user's
        // own widths stay.
        name_ = 0;
        date_ = 0;
        fit();
    });
}

// With a style margin of 2, margin is 3 and the cell needs the text's advance plus 7 pixels.
int FileColumns::textWidth(const QString &text) const
{
    // As the styles lay out a cell: a margin each side of the text.
    const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
    return view_->fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

int FileColumns::widestDate() const
{
    // Every date takes the same format; the month names and the digits decide.
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        // A one-digit and a two-digit day in each month: 24 texts in all.
        for (int day : {8, 28}) {
            const QString text = QLocale::system().toString(QDate(2000, month, day), QLocale::ShortFormat);
            widest = std::max(widest, textWidth(text));
        }
    }
    return widest;
}

// Starts at the width of the number and widens pixel by pixel until the bold heading wraps into
// two lines. It also changes the header's minimum height, so it is more than a measurement.
int FileColumns::seenWidth()
{
    // Measured as the style lays the heading out in its section.
    QHeaderView *header = view_->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = FileListModel::SeenColumn;
    option.text = view_->model()->headerData(FileListModel::SeenColumn, Qt::Horizontal).toString();
    option.textAlignment = header->defaultAlignment();
    // Styles draw headings bold; measured so, a plain heading fits as well.
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int twoLines = 2 * metrics.lineSpacing();
    const auto labelFor = [&](int width) {
        // Eight line heights leave the label ample room, so that the wrapping depends on the width
        // alone.
        option.rect = QRect(0, 0, width, 4 * twoLines);
        return header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    };
    const auto linesHeight = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, labelFor(width).width(), 1000), Qt::TextWordWrap, option.text)
            .height();
    };
    int width = textWidth(QStringLiteral("-32768")); // the widest number the field holds
    // An upper bound that ends the search even if the heading never gets down to two lines.
    const int whole = metrics.horizontalAdvance(option.text) + 4 * twoLines;
    while (width < whole && linesHeight(width) > twoLines)
        ++width;
    const QRect label = labelFor(width);
    // The section's height less the label's is what the style keeps for its margins; it is added
    // to the text's height.
    const int height = linesHeight(width) + (option.rect.height() - label.height()) + 2;
    // A new header height can resize the viewport, which runs fit() again; setting it only on a
    // change lets that settle.
    if (header->minimumHeight() != height)
        header->setMinimumHeight(height);
    return std::max(least_.seen, width);
}

void FileColumns::userResized(int column, int width)
{
    const int room = view_->viewport()->width();
    // In a 800 pixel viewport with a name of 150 and a date of 80, dragging Description to 500
    // stores 70 for Seen In Last Upload. The floor is 1 because 0 stands for a fitted column.
    if (column == FileListModel::DescriptionColumn) {
        // The border between Description and Seen In Last Upload moves the latter's.
        user_[FileListModel::SeenColumn] =
            std::max(1, room - width - view_->columnWidth(FileListModel::FileNameColumn)
                            - view_->columnWidth(FileListModel::DateColumn));
    } else if (column >= 0 && column < 4) {
        user_[column] = width;
    }
    fit();
}

QList<int> FileColumns::userWidths() const
{
    return {user_[FileListModel::FileNameColumn], user_[FileListModel::DateColumn],
            user_[FileListModel::SeenColumn]};
}

void FileColumns::setUserWidths(const QList<int> &widths)
{
    // The same order as userWidths() returns, so that a saved list goes back to the right columns.
    const int columns[] = {FileListModel::FileNameColumn, FileListModel::DateColumn,
                           FileListModel::SeenColumn};
    // Missing entries and negative ones become 0, which leaves the column fitted.
    for (int i = 0; i < 3; ++i)
        user_[columns[i]] = i < widths.size() ? std::max(0, widths[i]) : 0;
    fit();
}

void FileColumns::fit()
{
    const QAbstractItemModel *model = view_->model();
    if (!model)
        return;
    const QHeaderView *header = view_->horizontalHeader();
    // Zero only at first and after a reset, so the date formats are not measured on every scroll.
    if (date_ == 0)
        date_ = widestDate();
    name_ = std::max({name_, least_.fileName, header->sectionSizeHint(FileListModel::FileNameColumn)});
    date_ = std::max({date_, least_.date, header->sectionSizeHint(FileListModel::DateColumn)});

    const int rows = model->rowCount();
    if (rows > 0) {
        // rowAt() gives -1 where there is no row. At the bottom that means the rows end above the
        // viewport's edge, so the last row is taken.
        const int top = std::max(0, view_->rowAt(0));
        int bottom = view_->rowAt(view_->viewport()->height() - 1);
        if (bottom < 0)
            bottom = rows - 1;
        for (int row = top; row <= bottom; ++row) {
            name_ = std::max(name_, textWidth(model->index(row, FileListModel::FileNameColumn).data().toString()));
            date_ = std::max(date_, textWidth(model->index(row, FileListModel::DateColumn).data().toString()));
        }
    }

    const int room = view_->viewport()->width();
    const int seen = user_[FileListModel::SeenColumn] > 0 ? user_[FileListModel::SeenColumn] : seenWidth();
    const int date = user_[FileListModel::DateColumn] > 0 ? user_[FileListModel::DateColumn] : date_;
    // A name may not crowd the descriptions out of the frame.
    const int name = user_[FileListModel::FileNameColumn] > 0
        ? user_[FileListModel::FileNameColumn]
        : std::max(least_.fileName, std::min(name_, room - date - seen - least_.minDescription));
    // With room 800, date 80, seen 60, a least description of 200 and a name needing 500, the name
    // gets 460 and the description 200. In a narrower frame the minimums win and the columns may
    // exceed the room.
    const int description = std::max(least_.minDescription, room - name - date - seen);
    // setColumnWidth() emits sectionResized at once; without the flag each fitted width would be
    // stored as the user's.
    fitting_ = true;
    view_->setColumnWidth(FileListModel::FileNameColumn, name);
    view_->setColumnWidth(FileListModel::DateColumn, date);
    view_->setColumnWidth(FileListModel::DescriptionColumn, description);
    view_->setColumnWidth(FileListModel::SeenColumn, seen);
    fitting_ = false;
}

bool FileColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport_ && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
