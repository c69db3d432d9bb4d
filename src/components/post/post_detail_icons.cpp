#include "components/post/post_detail_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// Shapes are designed on a 24 x 24 grid.
constexpr qreal kPostIconGrid = 24;

QPen postIconPen(const QColor &color, qreal width = 1.8)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath postHeartPath()
{
    QPainterPath path;
    path.moveTo(12, 20);
    path.cubicTo(4, 14.5, 2.5, 11, 2.5, 8.2);
    path.cubicTo(2.5, 5.4, 4.7, 3.5, 7.2, 3.5);
    path.cubicTo(9.2, 3.5, 11, 4.8, 12, 6.6);
    path.cubicTo(13, 4.8, 14.8, 3.5, 16.8, 3.5);
    path.cubicTo(19.3, 3.5, 21.5, 5.4, 21.5, 8.2);
    path.cubicTo(21.5, 11, 20, 14.5, 12, 20);
    path.closeSubpath();
    return path;
}

QPainterPath postBookmarkPath()
{
    QPainterPath path;
    path.moveTo(6, 3.5);
    path.lineTo(18, 3.5);
    path.lineTo(18, 20.5);
    path.lineTo(12, 16);
    path.lineTo(6, 20.5);
    path.closeSubpath();
    return path;
}

void drawPostIcon(QPainter &p, PostDetailIconShape shape, const QColor &color)
{
    const QPen pen = postIconPen(color);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (shape) {
    case PostDetailIconShape::Heart:
        p.drawPath(postHeartPath());
        break;
    case PostDetailIconShape::HeartFilled:
        p.setBrush(color);
        p.drawPath(postHeartPath());
        break;
    case PostDetailIconShape::Bookmark:
        p.drawPath(postBookmarkPath());
        break;
    case PostDetailIconShape::BookmarkFilled:
        p.setBrush(color);
        p.drawPath(postBookmarkPath());
        break;
    case PostDetailIconShape::Share:
        p.drawLine(QPointF(8, 11), QPointF(16, 6.5));
        p.drawLine(QPointF(8, 13), QPointF(16, 17.5));
        p.setBrush(color);
        p.drawEllipse(QPointF(6.5, 12), 2.5, 2.5);
        p.drawEllipse(QPointF(17.5, 5.5), 2.5, 2.5);
        p.drawEllipse(QPointF(17.5, 18.5), 2.5, 2.5);
        break;
    case PostDetailIconShape::Flag:
        p.drawLine(QPointF(5.5, 21), QPointF(5.5, 3.5));
        p.drawPolygon(QPolygonF({QPointF(5.5, 4), QPointF(18.5, 4), QPointF(15.5, 8.5), QPointF(18.5, 13),
            QPointF(5.5, 13)}));
        break;
    case PostDetailIconShape::Folder: {
        QPainterPath path;
        path.moveTo(3, 6);
        path.lineTo(9.5, 6);
        path.lineTo(11.5, 8);
        path.lineTo(21, 8);
        path.lineTo(21, 19);
        path.lineTo(3, 19);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case PostDetailIconShape::AccountBox:
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        p.drawEllipse(QPointF(12, 10), 3, 3);
        p.drawArc(QRectF(6.5, 14, 11, 8), 20 * 16, 140 * 16);
        break;
    case PostDetailIconShape::Send: {
        QPainterPath path;
        path.moveTo(3, 11.5);
        path.lineTo(21, 3);
        path.lineTo(14, 21);
        path.lineTo(11, 13.5);
        path.closeSubpath();
        p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case PostDetailIconShape::More:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal x : {5.5, 12.0, 18.5})
            p.drawEllipse(QPointF(x, 12), 1.9, 1.9);
        break;
    case PostDetailIconShape::Pin: {
        QPainterPath path;
        path.moveTo(12, 21.5);
        path.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
        path.cubicTo(5, 5.5, 8.2, 2.5, 12, 2.5);
        path.cubicTo(15.8, 2.5, 19, 5.5, 19, 9.5);
        path.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawEllipse(QPointF(12, 9.5), 2.3, 2.3);
        break;
    }
    case PostDetailIconShape::Hourglass:
        p.drawLine(QPointF(6, 3.5), QPointF(18, 3.5));
        p.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
        p.drawPolyline(QPolygonF({QPointF(7.5, 3.5), QPointF(7.5, 7), QPointF(12, 12), QPointF(7.5, 17),
            QPointF(7.5, 20.5)}));
        p.drawPolyline(QPolygonF({QPointF(16.5, 3.5), QPointF(16.5, 7), QPointF(12, 12), QPointF(16.5, 17),
            QPointF(16.5, 20.5)}));
        break;
    case PostDetailIconShape::RemoveCircle:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    }
}

} // namespace

void PostDetailIcons::paint(QPainter &painter, PostDetailIconShape shape, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kPostIconGrid, side / kPostIconGrid);
    drawPostIcon(painter, shape, color);
    painter.restore();
}

QIcon PostDetailIcons::icon(PostDetailIconShape shape, const QColor &color, int size)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, shape, QRectF(0, 0, size, size), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
