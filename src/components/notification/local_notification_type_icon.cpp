/*
 * Draws notification icons as stroked line art at any size. paint() sets up the pen, wraps painter
 * and box in a NoticeGlyphPen and passes it to paintNoticeGlyph(), which picks the shapes by kind.
 * Coordinates there run from 0 to 1 across the box, with y growing downwards, and the pen class
 * turns them into painter positions.
 */
#include "components/notification/local_notification_type_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Positions are fractions of the box.
class NoticeGlyphPen final {
public:
    // Keeps a reference to the painter, so it must not outlive the paint call that made it.
    NoticeGlyphPen(QPainter &painter, const QRectF &box)
        : m_painter(painter)
        , m_box(box)
    {
    }

    [[nodiscard]] QPointF at(double x, double y) const
    {
        // In a box of 24 by 24 at (10, 10), the point (0.5, 0.25) becomes (22, 16).
        return {m_box.left() + x * m_box.width(), m_box.top() + y * m_box.height()};
    }
    [[nodiscard]] QRectF rect(double x1, double y1, double x2, double y2) const { return {at(x1, y1), at(x2, y2)}; }
    // Radii scale with the shorter side, so circles stay round in a box that is not square.
    [[nodiscard]] double unit() const { return std::min(m_box.width(), m_box.height()); }

    void line(double x1, double y1, double x2, double y2) { m_painter.drawLine(at(x1, y1), at(x2, y2)); }
    void roundRect(double x1, double y1, double x2, double y2, double radius)
    {
        m_painter.drawRoundedRect(rect(x1, y1, x2, y2), radius * unit(), radius * unit());
    }
    void circle(double x, double y, double radius)
    {
        m_painter.drawEllipse(at(x, y), radius * unit(), radius * unit());
    }
    void shoulders(double x, double y, double halfWidth, double height)
    {
        // Draws the upper half of an ellipse, which is why the rectangle is twice the wanted
        // height. drawArc() counts in sixteenths of a degree. For the follow glyph, y 0.6 and
        // height 0.22 give a rectangle down to 1.04, but the arc ends at 0.82.
        m_painter.drawArc(rect(x - halfWidth, y, x + halfWidth, y + 2 * height), 0, 180 * 16);
    }
    void path(const QPainterPath &path) { m_painter.drawPath(path); }

private:
    QPainter &m_painter;
    QRectF m_box;
};

void paintNoticeGlyph(NoticeGlyphPen &pen, LocalNotificationIconKind kind)
{
    using K = LocalNotificationIconKind;
    switch (kind) {
    case K::announcement: {
        QPainterPath horn(pen.at(0.16, 0.46));
        horn.lineTo(pen.at(0.66, 0.28));
        horn.lineTo(pen.at(0.66, 0.72));
        horn.lineTo(pen.at(0.16, 0.54));
        horn.closeSubpath();
        pen.path(horn);
        pen.line(0.28, 0.58, 0.34, 0.78);
        QPainterPath arc;
        // Moves to the arc's start first; arcTo() alone would draw a line to it from the path's
        // origin. The negative sweep runs clockwise from 60 to -60 degrees, so the sound wave
        // bulges to the right, away from the horn.
        arc.arcMoveTo(pen.rect(0.56, 0.3, 0.9, 0.7), 60);
        arc.arcTo(pen.rect(0.56, 0.3, 0.9, 0.7), 60, -120);
        pen.path(arc);
        break;
    }
    case K::activity:
        pen.roundRect(0.18, 0.36, 0.82, 0.84, 0.06);
        pen.line(0.5, 0.36, 0.5, 0.84);
        pen.line(0.16, 0.51, 0.84, 0.51);
        pen.circle(0.41, 0.28, 0.08);
        pen.circle(0.59, 0.28, 0.08);
        break;
    case K::comment: {
        QPainterPath bubble;
        bubble.addRoundedRect(pen.rect(0.14, 0.2, 0.86, 0.75), 0.14 * pen.unit(), 0.14 * pen.unit());
        pen.path(bubble);
        pen.line(0.26, 0.75, 0.3, 0.88);
        pen.line(0.3, 0.88, 0.42, 0.75);
        break;
    }
    case K::like:
    case K::interaction: {
        // Two mirrored curves: from the bottom tip up the left side to the notch at 0.29, then
        // down the right side back to the tip.
        QPainterPath heart(pen.at(0.5, 0.82));
        heart.cubicTo(pen.at(0.1, 0.56), pen.at(0.12, 0.2), pen.at(0.5, 0.29));
        heart.cubicTo(pen.at(0.88, 0.2), pen.at(0.9, 0.56), pen.at(0.5, 0.82));
        pen.path(heart);
        break;
    }
    case K::follow:
        pen.circle(0.4, 0.34, 0.17);
        // The shoulders begin at 0.6, just below the head, which ends at 0.34 + 0.17 = 0.51.
        pen.shoulders(0.4, 0.6, 0.26, 0.22);
        pen.line(0.75, 0.5, 0.75, 0.68);
        pen.line(0.66, 0.59, 0.84, 0.59);
        break;
    case K::security: {
        QPainterPath shield(pen.at(0.18, 0.24));
        shield.lineTo(pen.at(0.5, 0.1));
        shield.lineTo(pen.at(0.82, 0.24));
        shield.cubicTo(pen.at(0.82, 0.6), pen.at(0.66, 0.8), pen.at(0.5, 0.9));
        shield.cubicTo(pen.at(0.34, 0.8), pen.at(0.18, 0.6), pen.at(0.18, 0.24));
        pen.path(shield);
        break;
    }
    case K::moderation:
        pen.roundRect(0.2, 0.18, 0.8, 0.88, 0.08);
        pen.line(0.32, 0.36, 0.68, 0.36);
        pen.line(0.32, 0.52, 0.68, 0.52);
        pen.line(0.32, 0.68, 0.56, 0.68);
        break;
    case K::chatGroup:
        pen.circle(0.39, 0.35, 0.14);
        pen.circle(0.68, 0.39, 0.11);
        pen.shoulders(0.39, 0.58, 0.22, 0.2);
        pen.shoulders(0.68, 0.58, 0.16, 0.16);
        break;
    case K::generic:
        pen.roundRect(0.12, 0.22, 0.88, 0.8, 0.08);
        // The two lines meet at the centre below the top edge and form the flap of an envelope.
        pen.line(0.16, 0.31, 0.5, 0.57);
        pen.line(0.5, 0.57, 0.84, 0.31);
        break;
    case K::readAll: {
        QPainterPath bell(pen.at(0.24, 0.65));
        bell.cubicTo(pen.at(0.24, 0.3), pen.at(0.34, 0.2), pen.at(0.5, 0.2));
        bell.cubicTo(pen.at(0.66, 0.2), pen.at(0.76, 0.3), pen.at(0.76, 0.65));
        pen.path(bell);
        pen.line(0.2, 0.71, 0.8, 0.71);
        QPainterPath clapper;
        // From the left end, 180 degrees counter-clockwise pass through the bottom, so only the
        // lower half of the circle hangs under the bell's rim.
        clapper.arcMoveTo(pen.rect(0.42, 0.7, 0.58, 0.86), 180);
        clapper.arcTo(pen.rect(0.42, 0.7, 0.58, 0.86), 180, 180);
        pen.path(clapper);
        break;
    }
    case K::membership: {
        pen.circle(0.5, 0.4, 0.25);
        // Left open at the top, where both ends meet the medal's circle; closing it would draw a
        // line across.
        QPainterPath tails(pen.at(0.32, 0.6));
        tails.lineTo(pen.at(0.27, 0.9));
        tails.lineTo(pen.at(0.5, 0.77));
        tails.lineTo(pen.at(0.73, 0.9));
        tails.lineTo(pen.at(0.68, 0.6));
        pen.path(tails);
        break;
    }
    }
}

} // namespace

void LocalNotificationTypeIcon::paint(
    QPainter &painter, LocalNotificationIconKind kind, const QRectF &box, const QColor &color)
{
    // Pen, brush and render hints are put back at the end, so callers can go on painting with
    // their own.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen stroke(color);
    // The stroke scales with the box but never falls below 1.6: a box of 24 gives 2.04, while one
    // of 16 would give 1.36 and gets 1.6.
    stroke.setWidthF(std::max(1.6, 0.085 * std::min(box.width(), box.height())));
    stroke.setCapStyle(Qt::RoundCap);
    stroke.setJoinStyle(Qt::RoundJoin);
    painter.setPen(stroke);
    // Without a brush the closed shapes stay outlines and the lines inside them remain visible.
    painter.setBrush(Qt::NoBrush);
    NoticeGlyphPen pen(painter, box);
    paintNoticeGlyph(pen, kind);
    painter.restore();
}
