/*
 * Lays a post's image tiles out as rectangles for a given width: a lone tile follows the view's
 * single aspect ratio, several become equal squares in rows, and the height is read off the last
 * rectangle.
 */
#include "viewmodels/post/post_media_grid_view.h"

#include <QtMath>

#include <algorithm>

int PostMediaGridView::columnsFor(int tileCount)
{
    if (tileCount <= 1)
        return 1;
    if (tileCount == 2 || tileCount == 4)
        return 2;
    return 3;
}

QList<QRectF> PostMediaGridView::tileRects(qreal width) const
{
    QList<QRectF> rects;
    const qreal available = std::max<qreal>(0, width);
    if (tiles.size() == 1) {
        const qreal w = std::clamp<qreal>(available, 0, std::max<qreal>(0, maxWidth));
        rects.append(QRectF(0, 0, w, w / singleAspect));
        return rects;
    }
    // The gaps come off first: 308 wide with 3 columns gives (308 - 8) / 3 = 100 per side.
    const qreal side = std::max<qreal>(0, (available - (columns - 1) * kSpacing) / columns);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const qsizetype row = i / columns;
        const qsizetype column = i % columns;
        rects.append(QRectF(column * (side + kSpacing), row * (side + kSpacing), side, side));
    }
    return rects;
}

qreal PostMediaGridView::tileAreaHeight(qreal width) const
{
    const QList<QRectF> rects = tileRects(width);
    return rects.isEmpty() ? 0 : rects.back().bottom();
}
