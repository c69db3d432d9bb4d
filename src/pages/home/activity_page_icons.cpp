/*
 * Draws the activity icons as vector shapes and serves them as cached QIcons. The icon method
 * describes a request by shape, colour and size and supplies a drawing function, which calls paint
 * on a transparent pixmap; paint can also be used directly on another painter.
 */
#include "pages/home/activity_page_icons.h"

#include "components/common/nuvo_icon_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

// Coordinates are given on a 24 by 24 grid, scaled to the largest square centred in rect. In a 48
// by 48 rect a unit is 2 pixels, so at(5, 3) lies 10 right of and 6 below the corner.
void ActivityPageIcons::paint(QPainter &painter, ActivityPageIconShape shape, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const qreal unit = side / 24.0;
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (shape) {
    case ActivityPageIconShape::Article:
        painter.drawRoundedRect(QRectF(at(5, 3), at(19, 21)), 2 * unit, 2 * unit);
        painter.drawLine(at(8, 8), at(16, 8));
        painter.drawLine(at(8, 12), at(16, 12));
        painter.drawLine(at(8, 16), at(13, 16));
        break;
    case ActivityPageIconShape::Calendar:
        painter.drawRoundedRect(QRectF(at(4, 5), at(20, 20)), 2 * unit, 2 * unit);
        painter.drawLine(at(4, 10), at(20, 10));
        painter.drawLine(at(8, 3), at(8, 7));
        painter.drawLine(at(16, 3), at(16, 7));
        break;
    case ActivityPageIconShape::Play: {
        QPainterPath triangle;
        triangle.moveTo(at(8, 5));
        triangle.lineTo(at(19, 12));
        triangle.lineTo(at(8, 19));
        triangle.closeSubpath();
        // The restore at the end also undoes this brush.
        painter.setBrush(color);
        painter.drawPath(triangle);
        break;
    }
    }
    painter.restore();
}

QIcon ActivityPageIcons::icon(ActivityPageIconShape shape, const QColor &color, int size)
{
    // The key must hold every input that changes the picture, or different icons would share an
    // entry.
    return NuvoIconCache::icon("activity-page", { qint64(shape), NuvoIconCache::key(color), size }, [&] {
        // Twice the pixels with a ratio of 2 keeps drawing in logical units: size 16 gives 32 by
        // 32 pixels.
        QPixmap pixmap(size * 2, size * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, shape, QRectF(0, 0, size, size), color);
        painter.end();
        return QIcon(pixmap);
    });
}
