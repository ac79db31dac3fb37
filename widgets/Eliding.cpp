/*
 * Shortens texts to the room a control has and offers the whole text as a tool tip. The line edit,
 * the label and the status bar share one scheme: shownText() elides the full text to the width of
 * the drawing area, the painting code draws that result, and toolTipFor() compares it with the
 * full text to choose the tip. Changes of text or size run the comparison again. The item delegate
 * stores no tip: it leaves the drawing to Qt with a mode set per column, and measures the cell
 * when a tool tip is asked for.
 */
#include "Eliding.h"

#include "runtime/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

namespace tarnwick {

namespace {
// The room Qt's styles leave between a line edit's frame and its text.
constexpr int lineEditMargin = 2;
// The room QStatusBar leaves around its message.
constexpr int statusMarginLeft = 6;
constexpr int statusMarginRight = 12;

// Returns an empty string when nothing was cut, which takes away a tip left from a longer text or
// a narrower control.
QString toolTipFor(const QString &text, const QString &shown)
{
    return shown == text ? QString() : plainToolTip(text);
}
} // namespace

ElidingLineEdit::ElidingLineEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        updateToolTip();
        update();
    });
}

QRect ElidingLineEdit::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.marginsRemoved(textMargins()).adjusted(lineEditMargin, 0, -lineEditMargin, 0);
}

// Measures against the same textRect() that paintEvent() draws into, so the two must keep using
// one rectangle.
QString ElidingLineEdit::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void ElidingLineEdit::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    // With the focus, QLineEdit paints the full text itself, because its cursor, selection and
    // scrolling refer to positions in text(), not in the shortened form.
    if (hasFocus() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

void ElidingLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    updateToolTip();
}

void ElidingLineEdit::updateToolTip()
{
    setToolTip(toolTipFor(text(), shownText()));
}

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), mode_(mode)
{
    // Plain text keeps measuring and drawing in step: elidedText() counts markup as ordinary
    // characters and could cut through a tag.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidingLabel::shownText() const
{
    // The margin counts on both sides, as in paintEvent(): contents 100 wide with a margin of 4
    // leave 92 for the text.
    return fontMetrics().elidedText(text(), mode_, contentsRect().width() - 2 * margin());
}

void ElidingLabel::paintEvent(QPaintEvent *event)
{
    // QLabel::setText() is not virtual: a new text shows here first.
    updateToolTip();
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shown, foregroundRole());
}

void ElidingLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidingLabel::updateToolTip()
{
    const QString tip = toolTipFor(text(), shownText());
    // This runs at every paint, and setToolTip() sends a change event each time, so an unchanged
    // tip is not set again.
    if (toolTip() != tip)
        setToolTip(tip);
}

ElidingStatusBar::ElidingStatusBar(QWidget *parent) : QStatusBar(parent)
{
    connect(this, &QStatusBar::messageChanged, this, [this] { updateToolTip(); });
}

// On a bar 400 wide the message spans x 6 to 387; a visible child starting at 300 moves its right
// end to 288. Hidden children take no room.
QRect ElidingStatusBar::messageRect() const
{
    // The message ends where the first widget shown on the bar begins.
    QRect message = rect().adjusted(statusMarginLeft, 0, -statusMarginRight, 0);
    for (const QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && child->geometry().left() > message.left())
            message.setRight(qMin(message.right(), child->geometry().left() - statusMarginRight));
    }
    return message;
}

QString ElidingStatusBar::shownText() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideMiddle, messageRect().width());
}

// Draws panel and message without calling QStatusBar, whose own painting would put the unshortened
// message on the bar.
void ElidingStatusBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    if (currentMessage().isEmpty())
        return;
    painter.setPen(palette().windowText().color());
    painter.drawText(messageRect(), int(Qt::AlignLeading | Qt::AlignVCenter) | Qt::TextSingleLine, shownText());
}

void ElidingStatusBar::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    updateToolTip();
}

void ElidingStatusBar::updateToolTip()
{
    setToolTip(toolTipFor(currentMessage(), shownText()));
}

ElidingItemDelegate::ElidingItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Columns without an entry in modes_ keep the mode the option came with.
void ElidingItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (const auto mode = modes_.find(index.column()); mode != modes_.end())
        option->textElideMode = mode->second;
}

bool ElidingItemDelegate::fits(const QAbstractItemView *view, const QModelIndex &index, const QRect &cell) const
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = cell;
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    // May replace the font and its metrics with the item's own, so the text is measured only after
    // this call.
    initStyleOption(&option, index);
    const QStyle *style = view->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
    // The styles keep a margin on each side of the text inside its rectangle.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a focus frame margin of 2, margin is 3: a text rectangle 100 wide holds a text up to
    // 94.
    return option.fontMetrics.horizontalAdvance(option.text) <= textRect.width() - 2 * margin;
}

bool ElidingItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || fits(view, index, option.rect)) {
        // Removes a tip still showing from another cell; returning true marks the event as
        // handled.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainToolTip(text), view->viewport(), option.rect);
    return true;
}

} // namespace tarnwick
