/*
 * Passes the modifier keys of a click to a callback before the button acts on it. An event filter
 * sees the release ahead of the watched button, calls the callback and lets the event go on.
 * Clicks made in code keep the same order.
 */
#include "ClickModifiers.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tarnwick {

ClickModifiers::ClickModifiers(Record record, QObject *parent)
    : QObject(parent), record_(std::move(record))
{
}

void ClickModifiers::watch(QAbstractButton *button)
{
    button->installEventFilter(this);
}

void ClickModifiers::click(QAbstractButton *button, Qt::KeyboardModifiers keys)
{
    record_(button, keys);
    button->click();
}

bool ClickModifiers::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button)
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && button->rect().contains(mouse->position().toPoint()))
            record_(button, mouse->modifiers());
    } else if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A held key can send repeated releases, which are not clicks.
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) && !key->isAutoRepeat())
            record_(button, key->modifiers());
    }
    // Returning true would swallow the release and the button would not click.
    return false;
}

} // namespace tarnwick
