/*
 * Builds a tool button that shows only its picture: the caption is never set as text, so it
 * reaches the user through the accessible name and the tool tip.
 */
#include "PictureButton.h"

#include "ButtonIcons.h"

#include <QIcon>
#include <QToolButton>

namespace tarnwick {

QToolButton *pictureButton(QWidget *parent, const char *name, const QPixmap &picture, const QString &caption,
                           const QKeySequence &keys)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon(picture));
    b->setIconSize(QSize(icons::size, icons::size));
    b->setAccessibleName(caption);
    b->setShortcut(keys);
    // One arg() call fills both places at once, so a "%2" inside the caption stays as it stands.
    b->setToolTip(QStringLiteral("%1 (%2)").arg(caption, keys.toString(QKeySequence::NativeText)));
    return b;
}

} // namespace tarnwick
