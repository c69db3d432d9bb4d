/*
 * Computes the limits for the badge's top left corner and converts between a position and a docked
 * edge with a height fraction. fractionOf undoes resting where there is room to move, so the badge
 * keeps its relative height when the window changes.
 */
#include "components/diagnostics/environment_badge_geometry.h"

#include "components/diagnostics/environment_badge_style.h"

#include <algorithm>

EnvironmentBadgeGeometry EnvironmentBadgeGeometry::compute(const Input &input)
{
    const EnvironmentBadgeStyle &style = EnvironmentBadgeStyle::standard();
    const qreal width = input.available.width();
    const qreal height = input.available.height();
    EnvironmentBadgeGeometry g;
    g.badge = QSizeF(std::min(style.width * input.textScale, width), std::max(style.height * input.textScale, qreal(style.minHeight)));
    g.minX = std::min(input.insets.left() + style.edgeGap, std::max(width - g.badge.width(), qreal(0)));
    // The maximum is kept from falling below the minimum, as std::clamp requires. Without insets,
    // with a gap of 8 and a badge 60 wide, a host 400 wide gives 8 to 332 and one 64 wide gives 4
    // to 4.
    g.maxX = std::max(g.minX, width - input.insets.right() - g.badge.width() - style.edgeGap);
    g.minY = input.insets.top() + style.edgeGap;
    g.maxY = std::max(g.minY,
        height - std::max(input.insets.bottom(), input.keyboardInset) - g.badge.height() - style.edgeGap);
    return g;
}

QPointF EnvironmentBadgeGeometry::resting(bool dockRight, qreal fraction) const
{
    return clamp(QPointF(dockRight ? maxX : minX, minY + (maxY - minY) * fraction));
}

QPointF EnvironmentBadgeGeometry::clamp(const QPointF &position) const
{
    return QPointF(std::clamp(position.x(), minX, maxX), std::clamp(position.y(), minY, maxY));
}

bool EnvironmentBadgeGeometry::docksRight(const QPointF &position) const
{
    return position.x() > (minX + maxX) / 2;
}

qreal EnvironmentBadgeGeometry::fractionOf(const QPointF &position) const
{
    // With a single possible height the division below would be by zero.
    if (maxY == minY)
        return 0;
    return (position.y() - minY) / (maxY - minY);
}
