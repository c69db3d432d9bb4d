#include "components/common/nuvo_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// Shapes are designed on a 24 x 24 grid.
constexpr qreal kGrid = 24;

QPen roundPen(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawDot(QPainter &painter, const QColor &color, QPointF centre, qreal radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

void drawPolyline(QPainter &painter, const QColor &color, qreal width, std::initializer_list<QPointF> points)
{
    painter.setPen(roundPen(color, width));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    painter.drawPath(path);
}

} // namespace

void NuvoIcons::paint(QPainter &painter, NuvoIconShape shape, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    switch (shape) {
    case NuvoIconShape::ChevronLeft:
        drawPolyline(painter, color, 2.2, { { 15, 5 }, { 8, 12 }, { 15, 19 } });
        break;
    case NuvoIconShape::Close:
        drawPolyline(painter, color, 2.2, { { 6, 6 }, { 18, 18 } });
        drawPolyline(painter, color, 2.2, { { 18, 6 }, { 6, 18 } });
        break;
    case NuvoIconShape::Check:
        drawPolyline(painter, color, 3, { { 5, 12.5 }, { 10, 17.5 }, { 19, 7 } });
        break;
    case NuvoIconShape::Cross:
        drawPolyline(painter, color, 3, { { 6.5, 6.5 }, { 17.5, 17.5 } });
        drawPolyline(painter, color, 3, { { 17.5, 6.5 }, { 6.5, 17.5 } });
        break;
    case NuvoIconShape::Exclamation:
        drawPolyline(painter, color, 3, { { 12, 4.5 }, { 12, 13.5 } });
        drawDot(painter, color, { 12, 19 }, 1.9);
        break;
    case NuvoIconShape::Info:
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        drawPolyline(painter, color, 2.2, { { 12, 11 }, { 12, 16.5 } });
        drawDot(painter, color, { 12, 7.6 }, 1.4);
        break;
    case NuvoIconShape::Warning:
        drawPolyline(painter, color, 2, { { 12, 3.5 }, { 21.2, 19.5 }, { 2.8, 19.5 }, { 12, 3.5 } });
        drawPolyline(painter, color, 2.2, { { 12, 9.5 }, { 12, 13.5 } });
        drawDot(painter, color, { 12, 16.6 }, 1.3);
        break;
    case NuvoIconShape::ChevronRight:
        drawPolyline(painter, color, 2.2, { { 9, 5 }, { 16, 12 }, { 9, 19 } });
        break;
    case NuvoIconShape::Landscape:
        painter.setPen(roundPen(color, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        drawPolyline(painter, color, 1.8, { { 4, 17 }, { 9.5, 11 }, { 13, 14.5 }, { 15.5, 12 }, { 20, 16.5 } });
        painter.setPen(roundPen(color, 1.6));
        painter.drawEllipse(QPointF(15.5, 8.8), 1.5, 1.5);
        break;
    case NuvoIconShape::Refresh: {
        painter.setPen(roundPen(color, 2.2));
        painter.setBrush(Qt::NoBrush);
        // An open circle (sixteenths of a degree) with an arrow head at its upper end.
        painter.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        drawPolyline(painter, color, 2.2, { { 15.5, 3.5 }, { 16, 7 }, { 12.5, 7.5 } });
        break;
    }
    case NuvoIconShape::Search:
        painter.setPen(roundPen(color, 2.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        drawPolyline(painter, color, 2.2, { { 15, 15 }, { 20, 20 } });
        break;
    case NuvoIconShape::CheckCircle:
        drawDot(painter, color, { 12, 12 }, 10);
        drawPolyline(painter, Qt::white, 2.2, { { 7.5, 12.5 }, { 10.5, 15.5 }, { 16.5, 9 } });
        break;
    case NuvoIconShape::RadioCircle:
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        break;
    case NuvoIconShape::Eye:
    case NuvoIconShape::EyeOff: {
        QPainterPath outline;
        outline.moveTo(2.5, 12);
        outline.quadTo(12, 2.5, 21.5, 12);
        outline.quadTo(12, 21.5, 2.5, 12);
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        drawDot(painter, color, { 12, 12 }, 3);
        if (shape == NuvoIconShape::EyeOff)
            drawPolyline(painter, color, 2, { { 4.5, 4.5 }, { 19.5, 19.5 } });
        break;
    }
    }
    painter.restore();
}

QIcon NuvoIcons::icon(NuvoIconShape shape, const QColor &color, int size)
{
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 }) {
        QPixmap pixmap(int(size * ratio), int(size * ratio));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, shape, QRectF(0, 0, size, size), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
