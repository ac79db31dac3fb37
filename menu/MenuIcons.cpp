/*
 * Draws the menu's icons with QPainter when they are asked for. menuIcon collects one pixmap per
 * size from picture, which scales the painter so that draw can use the same grid coordinates for
 * all sizes. Within draw, a pen or brush stays in force until the next one is set, so the order of
 * the statements decides how a shape looks.
 */
#include "MenuIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarnwick {

namespace {

// Every icon is drawn on a 32 x 32 grid and scaled to the size asked for.
void draw(QPainter &p, MenuIcon which)
{
    const QColor ink(40, 40, 40);
    // The starting pen for every icon; a case sets another where it wants thinner, thicker or
    // coloured lines.
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (which) {
    case MenuIcon::ViewResources: // a magnifying glass over a list
        p.setBrush(QColor(250, 250, 235));
        p.drawRect(QRectF(3, 3, 18, 24));
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        // Gives four lines, at y = 9, 13, 17 and 21.
        for (int y = 9; y <= 21; y += 4)
            p.drawLine(QPointF(7, y), QPointF(17, y));
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        // The fill is partly transparent, so the list shows through the glass where they overlap,
        // from x = 12 to 21.
        p.setBrush(QColor(170, 210, 255, 170));
        p.drawEllipse(QPointF(19, 16), 7, 7);
        p.drawLine(QPointF(24, 21), QPointF(30, 28));
        break;
    // The braces limit the scope of `arrow`; without them, a jump to a later case would cross its
    // initialisation, which C++ does not allow.
    case MenuIcon::DataImport: { // an arrow down into a tray
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(4, 20), QPointF(4, 28), QPointF(28, 28), QPointF(28, 20)}));
        QPainterPath arrow;
        arrow.moveTo(12, 3);
        arrow.lineTo(20, 3);
        arrow.lineTo(20, 13);
        arrow.lineTo(25, 13);
        arrow.lineTo(16, 23);
        arrow.lineTo(7, 13);
        arrow.lineTo(12, 13);
        arrow.closeSubpath();
        p.setBrush(QColor(40, 140, 60));
        p.drawPath(arrow);
        break;
    }
    case MenuIcon::TransferLog: { // a page with a folded corner and lines
        QPainterPath page;
        page.moveTo(6, 2);
        page.lineTo(20, 2);
        page.lineTo(26, 8);
        page.lineTo(26, 30);
        page.lineTo(6, 30);
        page.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(page);
        // The fold: two edges that meet the page's cut corner at (20, 2) and (26, 8).
        p.drawPolyline(QPolygonF({QPointF(20, 2), QPointF(20, 8), QPointF(26, 8)}));
        p.setPen(QPen(QColor(40, 90, 200), 1.5));
        for (int y = 13; y <= 25; y += 4)
            p.drawLine(QPointF(10, y), QPointF(22, y));
        break;
    }
    case MenuIcon::Clean: // a waste bin
        p.setBrush(QColor(200, 200, 200));
        p.drawPolygon(QPolygonF({QPointF(8, 10), QPointF(24, 10), QPointF(22, 30), QPointF(10, 30)}));
        p.drawLine(QPointF(5, 7), QPointF(27, 7));
        p.drawLine(QPointF(13, 4), QPointF(19, 4));
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        for (int x = 13; x <= 19; x += 3)
            p.drawLine(QPointF(x, 14), QPointF(x, 26));
        break;
    case MenuIcon::Exit: // a door with an arrow leaving it
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(4, 3, 14, 26));
        p.setBrush(ink);
        p.drawEllipse(QPointF(15, 16), 1, 1);
        p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(13, 16), QPointF(29, 16));
        p.drawPolyline(QPolygonF({QPointF(24, 11), QPointF(29, 16), QPointF(24, 21)}));
        break;
    }
}

QPixmap picture(MenuIcon which, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 32.0 keeps the fraction: size 16 gives 0.5 and 48 gives 1.5, where whole-number
    // division would give 0 and 1. Pen widths scale too, so a 2-unit line is 1 pixel wide at size
    // 16.
    p.scale(size / 32.0, size / 32.0);
    draw(p, which);
    return pixmap;
}

} // namespace

QIcon menuIcon(MenuIcon which)
{
    QIcon icon;
    // Drawing each size afresh keeps lines sharper than stretching one picture. The menu asks for
    // a quarter of an inch, which is 24 pixels at 96 dpi.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(picture(which, size));
    return icon;
}

} // namespace tarnwick
