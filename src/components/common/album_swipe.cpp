/*
 * Turns the end points of a finished drag into a page step, rejecting zoomed, multi-finger, short
 * or steep drags.
 */
#include "components/common/album_swipe.h"

#include <cmath>

int AlbumSwipe::step() const
{
    if (multiTouch || zoomAtStart > kMaxZoom || zoomAtEnd > kMaxZoom)
        return 0;
    const QPointF d = last - start;
    if (std::abs(d.x()) < kMinDistance || std::abs(d.x()) <= kHorizontalRatio * std::abs(d.y()))
        return 0;
    return d.x() >= 0 ? -1 : 1;
}
