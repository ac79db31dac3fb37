/*
 * Paints each button picture in code on a transparent square. Every function starts from blank(),
 * turns on smoothing through begin() and draws in the fixed coordinates of a 20-pixel grid, so
 * changing `size` alone would not scale the shapes. Later strokes cover earlier ones, which makes
 * the drawing order part of the picture.
 */
#include "ButtonIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace tarnwick::icons {

namespace {
// A new QPixmap has undefined contents, so the fill is needed before anything is drawn.
QPixmap blank()
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void begin(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
}
} // namespace

QPixmap search()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    begin(p);
    // The handle comes first so that the lens, centred on 8,8 with radius 6, covers its near end.
    p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 12.5), QPointF(18, 18));
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(8, 8), 6, 6);
    QFont font;
    // Pixels rather than points, so the glyph fits its 12-pixel box at any screen resolution.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

QPixmap previousNew()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    begin(p);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(0, 0, 255));
    p.drawPolygon(QPolygonF({QPointF(10, 3), QPointF(18, 16), QPointF(2, 16)}));
    return pixmap;
}

QPixmap log()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    begin(p);
    p.setPen(QPen(QColor(128, 96, 0), 1));
    p.setBrush(QColor(230, 190, 40));
    QPainterPath back;
    back.moveTo(2, 5);
    back.lineTo(8, 5);
    back.lineTo(10, 7);
    back.lineTo(18, 7);
    back.lineTo(18, 17);
    back.lineTo(2, 17);
    back.closeSubpath();
    p.drawPath(back);
    // The lighter front flap goes over the back, leaving the tab and upper edge visible.
    p.setBrush(QColor(255, 224, 64));
    p.drawPolygon(QPolygonF({QPointF(2, 17), QPointF(5, 10), QPointF(19, 10), QPointF(18, 17)}));
    return pixmap;
}

QPixmap ftp()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    begin(p);
    QFont font;
    font.setPixelSize(9);
    font.setBold(true);
    font.setStretch(QFont::SemiCondensed);
    p.setFont(font);
    p.setPen(QColor(220, 0, 0));
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("FTP"));
    return pixmap;
}

QPixmap report()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    begin(p);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(4, 1.5), QPointF(13, 1.5), QPointF(16.5, 5),
                             QPointF(16.5, 18.5), QPointF(4, 18.5)}));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // Six lines, at y 6 to 16; the last stops at 11 like the end of a paragraph. The added 0.5
    // centres a one-pixel pen on a pixel row, which keeps the lines sharp.
    for (int y = 6; y <= 16; y += 2)
        p.drawLine(QPointF(6, y + 0.5), QPointF(y == 16 ? 11 : 14.5, y + 0.5));
    return pixmap;
}

QPixmap close()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    begin(p);
    // Round caps add 1.5 pixels to each end, so strokes from 4 to 16 still stay inside the
    // picture.
    p.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(16, 16));
    p.drawLine(QPointF(16, 4), QPointF(4, 16));
    return pixmap;
}

} // namespace tarnwick::icons
