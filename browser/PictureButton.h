#pragma once

#include <QKeySequence>
#include <QPixmap>
#include <QString>

class QToolButton;
class QWidget;

namespace tarnwick {

// A tool button that shows one of the button pictures. `keys` press it; its
// caption is its accessible name, and the caption with the keys its tool tip.
QToolButton *pictureButton(QWidget *parent, const char *name, const QPixmap &picture, const QString &caption,
                           const QKeySequence &keys);

} // namespace tarnwick
