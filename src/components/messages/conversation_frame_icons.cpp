/*
 * Draws four small icons from vector coordinates and turns them into cached QIcons. paint() maps
 * the 24-unit grid onto the largest centred square of the target and hands over to one draw
 * function per shape, which sets its own pen and brush. icon() runs paint() on transparent pixmaps
 * at two scales, inside the callback it gives to the icon cache.
 */
#include "components/messages/conversation_frame_icons.h"

#include "components/common/nuvo_icon_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Shapes are drawn on a 24-unit grid and scaled into the target square.
constexpr qreal kFrameIconGrid = 24.0;

void drawFrameMore(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Dots of radius 2 at these centres span 3 to 21, so the row is centred on the grid with gaps
    // of 3 units.
    for (const qreal x : { 5.0, 12.0, 19.0 })
        painter.drawEllipse(QPointF(x, 12.0), 2.0, 2.0);
}

void drawFrameCloudOff(QPainter &painter, const QColor &color)
{
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath cloud;
    cloud.moveTo(7.0, 18.0);
    cloud.cubicTo(3.5, 18.0, 2.5, 13.0, 6.0, 11.8);
    cloud.cubicTo(6.2, 7.5, 11.0, 5.0, 14.2, 7.6);
    cloud.cubicTo(17.5, 6.8, 20.2, 9.6, 19.4, 12.4);
    cloud.cubicTo(22.2, 13.6, 21.4, 18.0, 18.0, 18.0);
    cloud.closeSubpath();
    painter.drawPath(cloud);
    painter.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
}

void drawFrameLoudspeaker(QPainter &painter, const QColor &color)
{
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath horn;
    horn.moveTo(4.0, 9.5);
    horn.lineTo(8.5, 9.5);
    horn.lineTo(16.5, 5.0);
    horn.lineTo(16.5, 19.0);
    horn.lineTo(8.5, 14.5);
    horn.lineTo(4.0, 14.5);
    horn.closeSubpath();
    painter.drawPath(horn);
    painter.drawLine(QPointF(8.0, 14.8), QPointF(9.5, 19.5));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so this
    // sweeps from -60 to +60 degrees and bulges to the right.
    painter.drawArc(QRectF(15.0, 8.5, 6.0, 7.0), -60 * 16, 120 * 16);
}

void drawFrameArrowDown(QPainter &painter, const QColor &color)
{
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(12.0, 4.0), QPointF(12.0, 19.0));
    painter.drawPolyline(QPolygonF({ QPointF(5.5, 12.5), QPointF(12.0, 19.0), QPointF(18.5, 12.5) }));
}

} // namespace

void ConversationFrameIcons::paint(QPainter &painter, ConversationFrameIcon shape, const QRectF &rect, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 40 by 20 rect at the origin, side is 20 and the origin moves to (10, 0), which centres
    // the square.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    // The scale applies to pen widths too: a stroke of 1.8 units is 3.6 pixels wide in a 48 pixel
    // square.
    painter.scale(side / kFrameIconGrid, side / kFrameIconGrid);
    switch (shape) {
    case ConversationFrameIcon::More:
        drawFrameMore(painter, color);
        break;
    case ConversationFrameIcon::CloudOff:
        drawFrameCloudOff(painter, color);
        break;
    case ConversationFrameIcon::Loudspeaker:
        drawFrameLoudspeaker(painter, color);
        break;
    case ConversationFrameIcon::ArrowDown:
        drawFrameArrowDown(painter, color);
        break;
    }
    painter.restore();
}

QIcon ConversationFrameIcons::icon(ConversationFrameIcon shape, const QColor &color, int size)
{
    return NuvoIconCache::icon("conversation-frame", { qint64(shape), NuvoIconCache::key(color), size }, [&] {
        QIcon result;
        for (const int scale : { 1, 2 }) {
            QPixmap pixmap(size * scale, size * scale);
            pixmap.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixmap is changed and handed to the
                // icon.
                QPainter painter(&pixmap);
                paint(painter, shape, QRectF(0, 0, size * scale, size * scale), color);
            }
            // Set after painting, so that paint() works in physical pixels: size 22 at scale 2
            // fills 44 by 44 pixels, which then count as 22 logical ones.
            pixmap.setDevicePixelRatio(scale);
            result.addPixmap(pixmap);
        }
        return result;
    });
}
