/*
 * Shows help texts through a callback, prompted either by pointer events on registered widgets or
 * by the application's change of focus. Fixed texts are wrapped in functions too, so both paths
 * simply ask for a text at the moment of showing. The tables are keyed by widget address, and an
 * entry goes when its widget is destroyed.
 */
#include "HoverHelp.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tarnwick {

HoverHelp::HoverHelp(Show show, QObject *parent) : QObject(parent), show_(std::move(show))
{
    // The QApplication must exist before this object is made.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

void HoverHelp::add(QWidget *widget, const QString &text)
{
    watch(widget, {[text](QPoint) { return std::optional<QString>(text); }, false});
}

void HoverHelp::add(QWidget *widget, std::function<QString()> text)
{
    watch(widget, {[text = std::move(text)](QPoint) { return std::optional<QString>(text()); }, false});
}

void HoverHelp::addParts(QWidget *widget, std::function<std::optional<QString>(QPoint)> textAt)
{
    watch(widget, {std::move(textAt), true});
}

void HoverHelp::addFocus(QWidget *widget, std::function<std::optional<QString>()> text)
{
    focusTexts_[widget] = std::move(text);
    // The pointer serves just as a key here, as the widget is already being torn down. A stale
    // entry could pass to a new widget at the same address.
    connect(widget, &QObject::destroyed, this, [this, widget] { focusTexts_.erase(widget); });
}

void HoverHelp::focusMoved(QWidget *now)
{
    // The nearest control with a text, from the focused one outwards: a
    // radio button inside a box shows the box's text.
    for (QWidget *w = now; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // A text set for the focus wins over the pointer's text for the same widget.
        if (const auto focus = focusTexts_.find(w); focus != focusTexts_.end()) {
            if (const std::optional<QString> text = focus->second())
                show_(*text);
            // The search ends here even if there is no text, so an outer control's help does not
            // replace what is shown.
            return;
        }
        if (const auto entry = entries_.find(w); entry != entries_.end()) {
            // A text that depends on the pointer's position has no meaning for a focus change.
            if (!entry->second.followsPointer) {
                if (const std::optional<QString> text = entry->second.textAt({}))
                    show_(*text);
            }
            return;
        }
    }
}

void HoverHelp::watch(QWidget *widget, Entry entry)
{
    entries_[widget] = std::move(entry);
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this, widget] { entries_.erase(widget); });
}

bool HoverHelp::eventFilter(QObject *watched, QEvent *event)
{
    const auto entry = entries_.find(watched);
    if (entry == entries_.end())
        return false;
    // Stays empty for events that show nothing. Without mouse tracking, Qt sends moves to a widget
    // just while a button is held.
    std::optional<QPointF> position;
    if (event->type() == QEvent::Enter)
        position = static_cast<QEnterEvent *>(event)->position();
    else if (event->type() == QEvent::MouseMove && entry->second.followsPointer)
        position = static_cast<QMouseEvent *>(event)->position();
    if (position) {
        if (const std::optional<QString> text = entry->second.textAt(position->toPoint()))
            show_(*text);
    }
    return false;
}

} // namespace tarnwick
