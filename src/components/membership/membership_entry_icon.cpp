/*
 * Draws three line icons from fixed coordinates on a 24-unit grid. The public paint function sets
 * the pen and maps the grid onto the target rectangle, then calls one shape helper; the icon
 * function runs it on pixmaps of two densities. The helpers set no pen, brush or transform and
 * depend on the caller for them.
 */
#include "components/membership/membership_entry_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Shapes are laid out on a 24 by 24 grid and scaled to the rectangle.
void paintRibbon(QPainter &p)
{
    p.drawEllipse(QPointF(12, 9), 6, 6);
    p.drawEllipse(QPointF(12, 9), 2.5, 2.5);
    QPainterPath tails;
    // The tails start about 6 units from the medal's centre (12, 9), so they touch its outer ring.
    // The path stays open, which avoids a line across the medal.
    tails.moveTo(8.5, 13.8);
    tails.lineTo(7, 21);
    tails.lineTo(10, 19.5);
    tails.lineTo(12, 21.5);
    tails.lineTo(14, 19.5);
    tails.lineTo(17, 21);
    tails.lineTo(15.5, 13.8);
    p.drawPath(tails);
}

void paintFace(QPainter &p)
{
    p.drawEllipse(QPointF(11, 13), 8, 8);
    // A point is drawn as a round dot as wide as the pen, thanks to the round cap; a flat cap
    // would change the eyes.
    p.drawPoint(QPointF(8.2, 12));
    p.drawPoint(QPointF(13.8, 12));
    QPainterPath smile;
    smile.moveTo(8, 16);
    smile.quadTo(11, 18.6, 14, 16);
    p.drawPath(smile);
    // The sparkle at the upper right.
    p.drawLine(QPointF(20, 2.5), QPointF(20, 7.5));
    p.drawLine(QPointF(17.5, 5), QPointF(22.5, 5));
}

void paintPalette(QPainter &p)
{
    QPainterPath palette;
    palette.moveTo(12, 3);
    palette.cubicTo(6.5, 3, 3, 7, 3, 12);
    palette.cubicTo(3, 17, 7, 21, 12, 21);
    // These two curves cut the notch at the lower right, and the last one returns to the starting
    // point to close the outline.
    palette.cubicTo(13.4, 21, 14, 20, 13.6, 18.8);
    palette.cubicTo(13.1, 17.3, 14, 16, 15.6, 16);
    palette.lineTo(17.5, 16);
    palette.cubicTo(19.6, 16, 21, 14.4, 21, 12.2);
    palette.cubicTo(21, 7, 17, 3, 12, 3);
    p.drawPath(palette);
    for (const QPointF &spot : { QPointF(7.5, 11), QPointF(10, 7.3), QPointF(14.5, 7.3), QPointF(17, 11) })
        p.drawEllipse(spot, 0.9, 0.9);
}

} // namespace

void paintMembershipEntryIcon(QPainter &painter, MembershipEntryIcon icon, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving comes before scaling, so the offset stays in the caller's units. For a rectangle at x
    // 10 and 48 wide, grid x 12 lands at 10 + 12 * 2 = 34.
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    // The pen width is in grid units and scales with the shape: an 18-pixel icon gets strokes of
    // 1.8 * 18 / 24 = 1.35.
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case MembershipEntryIcon::PremiumRibbon:
        paintRibbon(painter);
        break;
    case MembershipEntryIcon::FaceRetouching:
        paintFace(painter);
        break;
    case MembershipEntryIcon::Palette:
        paintPalette(painter);
        break;
    }
    painter.restore();
}

QIcon membershipEntryIcon(MembershipEntryIcon icon, const QColor &color, int size)
{
    // Drawn at 1x and 2x, as the other line icons are, so a screen of either ratio gets crisp strokes.
    QIcon result;
    for (const qreal ratio : { 1.0, 2.0 }) {
        QPixmap pixmap(QSize(size, size) * ratio);
        // Set before painting, so the same logical rectangle fits both densities: size 18 at ratio
        // 2 has 36 by 36 pixels but is still painted as 18 by 18.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintMembershipEntryIcon(painter, icon, QRectF(0, 0, size, size), color);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}
