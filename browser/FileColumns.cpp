#include "FileColumns.h"

#include "FileListModel.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tarnwick {

FileColumns::FileColumns(QTableView *view, Widths least)
    : QObject(view), view_(view), viewport_(view->viewport()), least_(least)
{
    viewport_->installEventFilter(this);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fit(); });
    connect(view_->model(), &QAbstractItemModel::modelReset, this, [this] {
        name_ = 0;
        date_ = 0;
        fit();
    });
}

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
        for (int day : {8, 28}) {
            const QString text = QLocale::system().toString(QDate(2000, month, day), QLocale::ShortFormat);
            widest = std::max(widest, textWidth(text));
        }
    }
    return widest;
}

void FileColumns::fit()
{
    const QAbstractItemModel *model = view_->model();
    if (!model)
        return;
    const QHeaderView *header = view_->horizontalHeader();
    if (date_ == 0)
        date_ = widestDate();
    name_ = std::max({name_, least_.fileName, header->sectionSizeHint(FileListModel::FileNameColumn)});
    date_ = std::max({date_, least_.date, header->sectionSizeHint(FileListModel::DateColumn)});

    const int rows = model->rowCount();
    if (rows > 0) {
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
    // A name may not crowd the descriptions out of the frame.
    const int name = std::max(least_.fileName, std::min(name_, room - date_ - least_.minDescription));
    const int description = std::max(least_.minDescription, room - name - date_);
    view_->setColumnWidth(FileListModel::FileNameColumn, name);
    view_->setColumnWidth(FileListModel::DateColumn, date_);
    view_->setColumnWidth(FileListModel::DescriptionColumn, description);
    view_->setColumnWidth(FileListModel::SeenColumn,
                          std::max(least_.seen, header->sectionSizeHint(FileListModel::SeenColumn)));
}

bool FileColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport_ && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
