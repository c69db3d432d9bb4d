/*
 * Draws a dashed rounded rectangle by measuring its path and stroking every dash as a separate
 * polyline. paint() takes the dash distances from dashRanges() and has segment() turn each pair
 * into points.
 */
#include "components/mine/dashed_border_painter.h"

#include "components/mine/support_page_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Points along the outline from start to end; sampled finely enough that the corners stay round.
QPolygonF segment(const QPainterPath &outline, qreal length, qreal start, qreal end)
{
    // A dash from 0 to 2 gives points at 0, 0.5, 1 and 1.5, then its exact end, so the step does
    // not alter dash lengths.
    constexpr qreal kStep = 0.5;
    QPolygonF points;
    for (qreal at = start; at < end; at += kStep)
        points << outline.pointAtPercent(outline.percentAtLength(at));
    // pointAtPercent() accepts only 0 to 1, so rounding above 1 is cut off.
    points << outline.pointAtPercent(std::min<qreal>(1.0, outline.percentAtLength(std::min(end, length))));
    return points;
}

} // namespace

DashedBorderPainter::DashedBorderPainter(QColor color, qreal cornerRadius)
    : m_color(color)
    , m_radius(cornerRadius)
{
}

QList<QPair<qreal, qreal>> DashedBorderPainter::dashRanges(qreal length, qreal dash, qreal gap)
{
    QList<QPair<qreal, qreal>> ranges;
    // A step of zero or less would keep the loop from ending. A negative gap passes while dash +
    // gap stays positive.
    if (length <= 0 || dash <= 0 || dash + gap <= 0)
        return ranges;
    // Length 10 with dash 4 and gap 3 gives 0 to 4 and 7 to 10, the second cut from 11.
    for (qreal start = 0; start < length; start += dash + gap)
        ranges.append({ start, std::min(start + dash, length) });
    return ranges;
}

void DashedBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    // Half the stroke lies outside the path, so this inset keeps it within the given size.
    const qreal half = style.dashStroke / 2;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(half, half), size - QSizeF(style.dashStroke, style.dashStroke)), m_radius,
        m_radius);
    const qreal length = outline.length();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, style.dashStroke);
    // Qt's default square cap would lengthen each dash by half a stroke at both ends and narrow
    // the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const auto &[start, end] : dashRanges(length, style.dashLength, style.dashGap))
        painter.drawPolyline(segment(outline, length, start, end));
    painter.restore();
}

bool DashedBorderPainter::shouldRepaint(const DashedBorderPainter &previous) const
{
    return previous.m_color != m_color;
}
