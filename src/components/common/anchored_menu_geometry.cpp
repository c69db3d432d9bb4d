/*
 * Computes the menu card's rectangle from the anchor, the overlay's size and its insets, working
 * first out the usable bounds and then fitting the card into them.
 */
#include "components/common/anchored_menu_geometry.h"

#include "components/common/nuvo_menu_style.h"

#include <algorithm>

int AnchoredMenuGeometry::fullHeight(int entryCount)
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    // Three entries give 45 * 3 - 1 = 134; none would give -1, hence the floor of 0.
    return std::max(0, (style.rowHeight + style.dividerHeight) * entryCount - style.dividerHeight);
}

QRect AnchoredMenuGeometry::card() const
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    const int minLeft = safeArea.left() + style.edgeGap;
    // Never below minLeft, so a tiny overlay gives width 0 and std::clamp below still gets ordered
    // bounds.
    const int maxRight = std::max(minLeft, available.width() - safeArea.right() - style.edgeGap);
    const int minTop = safeArea.top() + style.edgeGap;
    const int maxBottom
        = std::max(minTop, available.height() - std::max(safeArea.bottom(), keyboardInset) - style.edgeGap);
    const int width = std::min(style.maxWidth, maxRight - minLeft);
    const int height = std::min(fullHeight(entryCount), maxBottom - minTop);

    // QRect::right() is one less than the edge; the edge is left + width.
    const int anchorRight = anchor.x() + anchor.width();
    const int anchorBottom = anchor.y() + anchor.height();
    const int left = std::clamp(anchorRight - width, minLeft, maxRight - width);
    int top = anchorBottom + style.anchorGap;
    if (top + height > maxBottom)
        top = anchor.y() - height - style.anchorGap;
    // When neither side has room, the card overlaps the anchor instead of leaving the bounds.
    top = std::clamp(top, minTop, maxBottom - height);
    return { left, top, width, height };
}
