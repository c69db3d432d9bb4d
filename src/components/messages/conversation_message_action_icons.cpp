/*
 * Draws the message action icons as rounded strokes and wraps them in cached QIcons. paint() fits
 * a 24-unit grid to the largest centred square of the target by converting points and lengths
 * itself, without touching the painter's transform, and then runs the case for the requested icon.
 * icon() produces one pixmap for each of the ratios 1 and 2 through messageActionIconPixmap(),
 * inside the callback it gives to the cache.
 */
#include "components/messages/conversation_message_action_icons.h"

#include "components/common/nuvo_icon_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

QPixmap messageActionIconPixmap(ConversationMessageActionIcon icon, const QColor &color, int size, qreal ratio)
{
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    // Set before the painter opens, so that drawing uses logical units: size 24 at ratio 2 has 48
    // pixels a side, while the rect passed to paint() stays 24 by 24.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ConversationMessageActionIcons::paint(painter, icon, QRectF(0, 0, size, size), color);
    return pixmap;
}

} // namespace

void ConversationMessageActionIcons::paint(
    QPainter &painter, ConversationMessageActionIcon icon, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    // A 40 by 24 rect at the origin gives a side of 24 and a box that starts at x = 8.
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const qreal u = side / 24.0;
    // Turns grid coordinates into painter coordinates: in a box of side 48, u is 2 and at(12, 12)
    // lies 24 right of and below the box corner.
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    // Takes two opposite corners in grid units and may be oblong: the first link below is 10 by 8.
    const auto square = [&](qreal x1, qreal y1, qreal x2, qreal y2) { return QRectF(at(x1, y1), at(x2, y2)); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Since the painter is not scaled, the pen width needs the factor u, and so do the corner and
    // circle radii below.
    const QPen pen(color, 1.8 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The cases leave by break so that they reach the shared restore(); returning from inside one
    // would leave the painter's state saved.
    switch (icon) {
    case ConversationMessageActionIcon::OpenInNew: {
        // The frame starts at (11, 4.5) and ends at (19.5, 13) without being closed, which leaves
        // the upper right corner free for the arrow.
        QPainterPath frame(at(11, 4.5));
        frame.lineTo(at(6, 4.5));
        frame.quadTo(at(4.5, 4.5), at(4.5, 6));
        frame.lineTo(at(4.5, 18));
        frame.quadTo(at(4.5, 19.5), at(6, 19.5));
        frame.lineTo(at(18, 19.5));
        frame.quadTo(at(19.5, 19.5), at(19.5, 18));
        frame.lineTo(at(19.5, 13));
        painter.drawPath(frame);
        painter.drawLine(at(12, 12), at(19.5, 4.5));
        painter.drawPolyline(QList<QPointF> { at(14, 4.5), at(19.5, 4.5), at(19.5, 10) });
        break;
    }
    case ConversationMessageActionIcon::Link:
        // A radius of 4 is half the height of 8, so the ends are fully round. The two links
        // overlap between x = 11.5 and 12.5, and the bar runs through that overlap.
        painter.drawRoundedRect(square(2.5, 8, 12.5, 16), 4 * u, 4 * u);
        painter.drawRoundedRect(square(11.5, 8, 21.5, 16), 4 * u, 4 * u);
        painter.drawLine(at(8.5, 12), at(15.5, 12));
        break;
    case ConversationMessageActionIcon::Copy:
        painter.drawRoundedRect(square(8.5, 7.5, 19.5, 20.5), 2 * u, 2 * u);
        // Only the left and top edges of the rear sheet are drawn; nothing is filled, so further
        // edges would show through the front one.
        painter.drawPolyline(QList<QPointF> { at(5, 16.5), at(5, 5), at(15.5, 5) });
        break;
    case ConversationMessageActionIcon::Refresh: {
        // Starts at 30 degrees and runs 300 counterclockwise, leaving a gap of 60 degrees on the
        // right. The arrowhead's corner at (19, 8.5) sits beside the arc's start, near (18.5,
        // 8.25).
        painter.drawArc(square(4.5, 4.5, 19.5, 19.5), 30 * 16, 300 * 16);
        painter.drawPolyline(QList<QPointF> { at(19.5, 3.5), at(19, 8.5), at(14.5, 7.5) });
        break;
    }
    case ConversationMessageActionIcon::DeleteOutline: {
        painter.drawLine(at(4.5, 6.5), at(19.5, 6.5));
        painter.drawPolyline(QList<QPointF> { at(9, 6.5), at(9.5, 4), at(14.5, 4), at(15, 6.5) });
        // The bin narrows from 11 units at the top to 9 near the bottom. Its top stays open
        // because the lid line already closes it.
        QPainterPath bin(at(6.5, 6.5));
        bin.lineTo(at(7.5, 19));
        bin.quadTo(at(7.7, 20.5), at(9, 20.5));
        bin.lineTo(at(15, 20.5));
        bin.quadTo(at(16.3, 20.5), at(16.5, 19));
        bin.lineTo(at(17.5, 6.5));
        painter.drawPath(bin);
        painter.drawLine(at(10.5, 10), at(10.5, 17));
        painter.drawLine(at(13.5, 10), at(13.5, 17));
        break;
    }
    case ConversationMessageActionIcon::DoneAll:
        painter.drawPolyline(QList<QPointF> { at(1.5, 12.5), at(6, 17), at(15, 7.5) });
        // The second tick begins with a short stub at (10.5, 16) instead of a full down stroke, so
        // it reads as lying behind the first.
        painter.drawPolyline(QList<QPointF> { at(10.5, 16), at(11.5, 17), at(21.5, 7.5) });
        break;
    case ConversationMessageActionIcon::Undo: {
        QPainterPath back(at(5, 10));
        back.lineTo(at(14.5, 10));
        // Both control points lie at x = 21, so the turn bows out to about 19.4 before it comes
        // back to 14.5 on the lower line.
        back.cubicTo(at(21, 10), at(21, 19.5), at(14.5, 19.5));
        back.lineTo(at(8, 19.5));
        painter.drawPath(back);
        painter.drawPolyline(QList<QPointF> { at(9, 6), at(5, 10), at(9, 14) });
        break;
    }
    case ConversationMessageActionIcon::Reply: {
        QPainterPath arrow(at(20, 19));
        arrow.cubicTo(at(19, 13), at(15, 10), at(10, 10));
        arrow.lineTo(at(4, 10));
        painter.drawPath(arrow);
        painter.drawPolyline(QList<QPointF> { at(9, 5), at(4, 10), at(9, 15) });
        break;
    }
    case ConversationMessageActionIcon::Save: {
        QPainterPath disk(at(4.5, 6));
        disk.quadTo(at(4.5, 4.5), at(6, 4.5));
        disk.lineTo(at(16, 4.5));
        disk.lineTo(at(19.5, 8));
        disk.lineTo(at(19.5, 18));
        disk.quadTo(at(19.5, 19.5), at(18, 19.5));
        disk.lineTo(at(6, 19.5));
        disk.quadTo(at(4.5, 19.5), at(4.5, 18));
        disk.closeSubpath();
        painter.drawPath(disk);
        // The slot shares the disk's top edge at y = 4.5 and ends at 14.5, short of the slanted
        // corner that starts at 16.
        painter.drawRect(square(8, 4.5, 14.5, 9));
        painter.drawEllipse(at(12, 14.5), 2.3 * u, 2.3 * u);
        break;
    }
    case ConversationMessageActionIcon::Flag: {
        painter.drawLine(at(5.5, 3.5), at(5.5, 21));
        QPainterPath cloth(at(5.5, 4.5));
        // The cloth's free edge goes in to x = 15.5 halfway down, which gives the flag its notch.
        // The pole closes the left side.
        cloth.lineTo(at(18.5, 4.5));
        cloth.lineTo(at(15.5, 9));
        cloth.lineTo(at(18.5, 13.5));
        cloth.lineTo(at(5.5, 13.5));
        painter.drawPath(cloth);
        break;
    }
    case ConversationMessageActionIcon::Campaign: {
        QPainterPath horn(at(4, 9.5));
        horn.lineTo(at(9, 9.5));
        horn.lineTo(at(16.5, 5));
        horn.lineTo(at(16.5, 19));
        horn.lineTo(at(9, 14.5));
        horn.lineTo(at(4, 14.5));
        horn.closeSubpath();
        painter.drawPath(horn);
        painter.drawLine(at(7, 14.5), at(8.5, 19.5));
        painter.drawLine(at(19.5, 12), at(21.5, 12));
        painter.drawLine(at(19.3, 8.3), at(21, 7));
        painter.drawLine(at(19.3, 15.7), at(21, 17));
        break;
    }
    }
    painter.restore();
}

QIcon ConversationMessageActionIcons::icon(ConversationMessageActionIcon icon, const QColor &color, int size)
{
    // The key holds the icon, colour and size, which are all the inputs the callback draws from.
    return NuvoIconCache::icon("message-action", { qint64(icon), NuvoIconCache::key(color), size }, [&] {
        QIcon result;
        result.addPixmap(messageActionIconPixmap(icon, color, size, 1.0));
        result.addPixmap(messageActionIconPixmap(icon, color, size, 2.0));
        return result;
    });
}
