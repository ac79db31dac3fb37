#include "HoverHelp.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tarnwick {

HoverHelp::HoverHelp(Show show, QObject *parent) : QObject(parent), show_(std::move(show)) {}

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
