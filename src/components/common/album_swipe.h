#pragma once

#include <QPointF>

// The page step of a finished drag on an album page: -1 (a drag to the right shows the previous picture),
// +1, or 0. Only single-pointer drags on an unzoomed page (at most 1.01, at the start and at the end)
// count, and only when mostly horizontal: |dx| >= 48 and |dx| > 1.2 |dy|.
struct AlbumSwipe final {
    static constexpr qreal kMinDistance = 48;
    static constexpr qreal kHorizontalRatio = 1.2;
    static constexpr qreal kMaxZoom = 1.01;

    QPointF start;
    QPointF last;
    qreal zoomAtStart = 1;
    qreal zoomAtEnd = 1;
    bool multiTouch = false;

    [[nodiscard]] int step() const;
};
