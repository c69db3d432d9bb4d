/*
 * Draws small line icons from fixed coordinates on one shared grid. Painting maps that grid onto
 * the centred square of the target rectangle, picks the strokes for the requested mark and then
 * restores the painter. The helpers build paths and send them through one stroke function, so line
 * width, round ends and the lack of a fill are the same throughout. The pixmap variant prepares a
 * transparent image and paints into it by the same route.
 */
#include "components/companion/companion_entry_marks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <initializer_list>

namespace {

// The marks are drawn on a 24 by 24 grid, like the kit's icons.
constexpr qreal kMarkGrid = 24.0;
// In grid units, so lines thicken with the mark: at a side of 48 the scale is 2 and the stroke is
// 3.6 wide.
constexpr qreal kMarkLine = 1.8;

void strokeMark(QPainter &painter, const QColor &color, const QPainterPath &path)
{
    QPen pen(color, kMarkLine, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without this, a brush left on the caller's painter would fill the shapes, open curves
    // included.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Joins the points in the given order and leaves the line open; a closed outline has to repeat its
// first point.
void lineMark(QPainter &painter, const QColor &color, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    strokeMark(painter, color, path);
}

QPainterPath roundedBox(const QRectF &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

QPainterPath circleMark(const QPointF &centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// A box with a bow on top: the gift box, and the gift card's ribbon.
void bowMark(QPainter &painter, const QColor &color, qreal y)
{
    QPainterPath bow;
    bow.moveTo(12, y);
    // Each loop leaves the knot at (12, y) and lands 3.5 units to the side on the same height. The
    // second mirrors the first about x = 12: 9 pairs with 15, 5.5 with 18.5 and 8.5 with 15.5, so
    // change them together.
    bow.cubicTo(9, y - 5, 5.5, y - 2, 8.5, y);
    bow.moveTo(12, y);
    bow.cubicTo(15, y - 5, 18.5, y - 2, 15.5, y);
    strokeMark(painter, color, bow);
}

} // namespace

void CompanionEntryMarks::paint(QPainter &painter, CompanionEntryMark mark, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    // The caller's transform, pen, brush and render hints come back at the restore below, so a
    // case must leave the switch with break and not return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves to the square's corner before scaling, so the offset stays in the caller's units. A 40
    // by 24 rectangle at the origin gives side 24, offset (8, 0) and scale 1.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kMarkGrid, side / kMarkGrid);
    switch (mark) {
    case CompanionEntryMark::Clock:
        strokeMark(painter, color, circleMark({ 12, 12 }, 8.5));
        lineMark(painter, color, { { 12, 7.5 }, { 12, 12 }, { 15.5, 14 } });
        break;
    case CompanionEntryMark::Card:
        strokeMark(painter, color, roundedBox(QRectF(3, 5.5, 18, 13), 2.5));
        lineMark(painter, color, { { 3, 10 }, { 21, 10 } });
        lineMark(painter, color, { { 6.5, 15 }, { 10, 15 } });
        break;
    case CompanionEntryMark::Luggage:
        strokeMark(painter, color, roundedBox(QRectF(5, 7.5, 14, 12), 2.5));
        // The handle is open at the bottom, with both ends on the case's top edge at y = 7.5.
        lineMark(painter, color, { { 9, 7.5 }, { 9, 4.5 }, { 15, 4.5 }, { 15, 7.5 } });
        lineMark(painter, color, { { 9.5, 10.5 }, { 9.5, 16.5 } });
        lineMark(painter, color, { { 14.5, 10.5 }, { 14.5, 16.5 } });
        lineMark(painter, color, { { 8, 19.5 }, { 8, 21 } });
        lineMark(painter, color, { { 16, 19.5 }, { 16, 21 } });
        break;
    case CompanionEntryMark::SupportAgent: {
        strokeMark(painter, color, circleMark({ 12, 11 }, 4.5));
        QPainterPath band;
        band.moveTo(5, 12);
        // The band peaks at y = 5.25 (a quarter of 12 plus three quarters of 3), which leaves it
        // clear of the head's top at 6.5.
        band.cubicTo(5, 3, 19, 3, 19, 12);
        strokeMark(painter, color, band);
        strokeMark(painter, color, roundedBox(QRectF(3.8, 10.5, 2.6, 4.5), 1.2));
        strokeMark(painter, color, roundedBox(QRectF(17.6, 10.5, 2.6, 4.5), 1.2));
        QPainterPath mic;
        // Starts at the lower edge of the right ear cup, 10.5 + 4.5 = 15.
        mic.moveTo(19, 15);
        mic.quadTo(19, 18.5, 14, 18.5);
        strokeMark(painter, color, mic);
        QPainterPath shoulders;
        shoulders.moveTo(5.5, 21.5);
        shoulders.cubicTo(6.5, 17.5, 9, 16.5, 12, 16.5);
        strokeMark(painter, color, shoulders);
        break;
    }
    case CompanionEntryMark::Coin:
        strokeMark(painter, color, circleMark({ 12, 12 }, 8.5));
        strokeMark(painter, color, circleMark({ 12, 12 }, 5));
        lineMark(painter, color, { { 12, 9.5 }, { 12, 14.5 } });
        break;
    case CompanionEntryMark::GiftBox:
        strokeMark(painter, color, roundedBox(QRectF(3.5, 8.5, 17, 4), 1.2));
        strokeMark(painter, color, roundedBox(QRectF(5, 12.5, 14, 8), 1.2));
        lineMark(painter, color, { { 12, 8.5 }, { 12, 20.5 } });
        // The knot sits on the lid's top edge, so this value follows the lid's y.
        bowMark(painter, color, 8.5);
        break;
    case CompanionEntryMark::Ticket: {
        QPainterPath ticket;
        ticket.moveTo(3, 6);
        ticket.lineTo(21, 6);
        ticket.lineTo(21, 10);
        // Qt measures arc angles counterclockwise from three o'clock. From 90 the sweep runs from
        // (21, 10) through (19, 12) to (21, 14), cutting a notch 2 units deep; a negative sweep
        // would bulge outwards.
        ticket.arcTo(QRectF(19, 10, 4, 4), 90, 180);
        ticket.lineTo(21, 18);
        ticket.lineTo(3, 18);
        ticket.lineTo(3, 14);
        // The left notch is drawn upwards, from (3, 14) through (5, 12) to (3, 10), because the
        // outline runs clockwise; closing it adds the last edge up to (3, 6).
        ticket.arcTo(QRectF(1, 10, 4, 4), -90, 180);
        ticket.closeSubpath();
        strokeMark(painter, color, ticket);
        // The perforation: three dashes of 1.5 with gaps of 2.25, centred on y = 12 like the
        // notches.
        lineMark(painter, color, { { 15, 7.5 }, { 15, 9 } });
        lineMark(painter, color, { { 15, 11.25 }, { 15, 12.75 } });
        lineMark(painter, color, { { 15, 15 }, { 15, 16.5 } });
        break;
    }
    case CompanionEntryMark::GiftCard:
        strokeMark(painter, color, roundedBox(QRectF(3, 6, 18, 13), 2.5));
        lineMark(painter, color, { { 3, 11 }, { 21, 11 } });
        lineMark(painter, color, { { 9, 6 }, { 9, 19 } });
        bowMark(painter, color, 11);
        break;
    case CompanionEntryMark::PersonAdd: {
        strokeMark(painter, color, circleMark({ 10, 8 }, 3.8));
        QPainterPath body;
        body.moveTo(3, 20);
        body.cubicTo(3, 15, 6.5, 13.5, 10, 13.5);
        // Both control points next to (10, 13.5) share its height, so the two curves meet without
        // a kink. The shoulder ends at 15.6, just before the plus sign that starts at 16.
        body.cubicTo(12.5, 13.5, 14.5, 14.3, 15.6, 15.8);
        strokeMark(painter, color, body);
        lineMark(painter, color, { { 19, 14.5 }, { 19, 20.5 } });
        lineMark(painter, color, { { 16, 17.5 }, { 22, 17.5 } });
        break;
    }
    case CompanionEntryMark::Note:
        strokeMark(painter, color, roundedBox(QRectF(5, 3.5, 14, 17), 2.5));
        lineMark(painter, color, { { 8.5, 8.5 }, { 15.5, 8.5 } });
        lineMark(painter, color, { { 8.5, 12 }, { 15.5, 12 } });
        lineMark(painter, color, { { 8.5, 15.5 }, { 12.5, 15.5 } });
        break;
    }
    painter.restore();
}

QPixmap CompanionEntryMarks::pixmap(CompanionEntryMark mark, const QColor &color, int size, qreal ratio)
{
    // Device pixels: size 24 at ratio 2 gives a 48 by 48 image.
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    // Set before the painter opens, so that painting below uses logical coordinates from 0 to
    // size.
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap has undefined content, so it is cleared before the strokes go on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, mark, QRectF(0, 0, size, size), color);
    return pixmap;
}
