/*
 * Keeps the category list at a whole number of rows and carries the browser's sizes from one
 * opening to the next. Handle moves, inserted categories and splitter resizes all lead to snap(),
 * which measures the band and has setCategoryRows() set it. restore() applies the window size and
 * column widths at once but parks the row count in pendingRows_, since rows can be measured only
 * when the list has some.
 */
#include "BrowserLayout.h"

#include "FileColumns.h"

#include "shared/IniFile.h"

#include <QEvent>
#include <QListWidget>
#include <QSplitter>
#include <QStringList>

#include <algorithm>

namespace tarnwick {

namespace {
const QString section = QStringLiteral("Browser");
const QString sizeKey = QStringLiteral("windowSize");
const QString rowsKey = QStringLiteral("categoryRows");
const QString widthsKey = QStringLiteral("columnWidths");

// "a,b,c" as numbers; empty when any part is no number in the range.
QList<int> numbers(const QString &text, int count, int least, int most)
{
    // Empty text splits into one empty part, so it gives an empty result here. With count 2,
    // "640,480" gives {640, 480}; one bad part rejects the whole text.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return {};
    QList<int> out;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < least || n > most)
            return {};
        out << n;
    }
    return out;
}
} // namespace

BrowserLayout::BrowserLayout(QWidget *window, QSplitter *splitter, QListWidget *categories,
                             FileColumns *columns, QString settingsFile, int leastHeight)
    : QObject(window), window_(window), splitter_(splitter), categories_(categories),
      columns_(columns), settingsFile_(std::move(settingsFile)), leastHeight_(leastHeight)
{
    // The filter is there for the splitter's own resizes, which splitterMoved does not report.
    splitter_->installEventFilter(this);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { snap(); });
    connect(categories_->model(), &QAbstractItemModel::rowsInserted, this, [this] { snap(); });
}

int BrowserLayout::rowHeight() const
{
    // An empty list has no row to ask, so the font height plus 2 stands in. The result is at least
    // 1 because callers divide by it.
    const int row = categories_->count() > 0 ? categories_->sizeHintForRow(0) : 0;
    return std::max(1, row > 0 ? row : categories_->fontMetrics().height() + 2);
}

int BrowserLayout::chrome() const
{
    return 2 * categories_->frameWidth();
}

int BrowserLayout::leastRows() const
{
    // Rounded up: never less than the band's first height.
    const int row = rowHeight();
    // With leastHeight_ 100, chrome 2 and rows of 17, (98 + 16) / 17 gives 6 rows, where plain
    // division would give 5.
    return std::max(3, (leastHeight_ - chrome() + row - 1) / row);
}

int BrowserLayout::categoryRows() const
{
    // The division drops a partly visible row: height 110, chrome 2 and rows of 17 give 6.
    return std::max(0, (splitter_->widget(0)->height() - chrome()) / rowHeight());
}

void BrowserLayout::setCategoryRows(int rows)
{
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    const int least = leastRows();
    // The file list keeps its minimum height. When the window is too low for both, `least` wins,
    // which also keeps the bounds of std::clamp in order.
    const int most = std::max(least, (total - splitter_->widget(1)->minimumSizeHint().height() - chrome())
                                              / rowHeight());
    const int band = chrome() + std::clamp(rows, least, most) * rowHeight();
    if (band == sizes[0])
        return;
    // While this is set snap() returns at once, so a signal raised by setSizes() cannot start
    // another round.
    snapping_ = true;
    splitter_->setSizes({band, total - band});
    snapping_ = false;
}

void BrowserLayout::snap()
{
    if (snapping_)
        return;
    // The kept rows are used once, at the first snap with a filled list; later snaps go by the
    // band's present height.
    if (pendingRows_ && categories_->count() > 0) {
        setCategoryRows(*pendingRows_);
        pendingRows_.reset();
        return;
    }
    setCategoryRows(categoryRows());
}

void BrowserLayout::restore(const QSize &defaultSize)
{
    // One side outside 100 to 100000 discards both, and the default size is used.
    const QList<int> size = numbers(readIniKey(settingsFile_, section, sizeKey), 2, 100, 100000);
    window_->resize(size.isEmpty() ? defaultSize : QSize(size[0], size[1]));
    const QList<int> widths = numbers(readIniKey(settingsFile_, section, widthsKey), 3, 0, 100000);
    if (!widths.isEmpty())
        columns_->setUserWidths(widths);
    bool ok = false;
    const int rows = readIniKey(settingsFile_, section, rowsKey).toInt(&ok);
    // No upper limit is needed here, as setCategoryRows() clamps the number to what the window
    // allows.
    if (ok && rows > 0)
        pendingRows_ = rows;
}

bool BrowserLayout::save() const
{
    const QList<int> widths = columns_->userWidths();
    // value() gives 0 for a missing width, and restore() accepts 0.
    const QString widthText = QStringLiteral("%1,%2,%3").arg(widths.value(0)).arg(widths.value(1)).arg(widths.value(2));
    // Each key is written even after a failed one.
    bool ok = writeIniKey(settingsFile_, section, sizeKey,
                          QStringLiteral("%1,%2").arg(window_->width()).arg(window_->height()));
    // The write stands left of `&& ok`; the other way round, a failed key would skip it.
    ok = writeIniKey(settingsFile_, section, rowsKey, QString::number(categoryRows())) && ok;
    return writeIniKey(settingsFile_, section, widthsKey, widthText) && ok;
}

// A filter sees the event before the splitter does, so the snap is queued until the new sizes are
// in place.
bool BrowserLayout::eventFilter(QObject *watched, QEvent *event)
{
    // After the splitter has shared out the new height.
    if (watched == splitter_ && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &BrowserLayout::snap, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
