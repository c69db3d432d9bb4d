/*
 * Draws the composer's icons as vector strokes and wraps them in QIcons. The icon method asks the
 * shared cache with a key made from shape, colours and size, and its callback renders pixmaps
 * through paint at two pixel ratios. Since paint works on whatever painter and rectangle it is
 * given, it can also be used directly.
 */
#include "components/messages/conversation_composer_icons.h"

#include "components/common/nuvo_icon_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Size is in logical pixels: size 20 at ratio 2 gives a 40 by 40 bitmap. With the device pixel
// ratio set before the painter opens, the drawing still uses 0 to 20.
QPixmap composerIconPixmap(ComposerIconShape shape, const QColor &color, int size, qreal ratio)
{
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ConversationComposerIcons::paint(painter, shape, QRectF(0, 0, size, size), color);
    return pixmap;
}

} // namespace

void ConversationComposerIcons::paint(QPainter &painter, ComposerIconShape shape, const QRectF &rect, const QColor &color)
{
    const qreal side = std::min(rect.width(), rect.height());
    // The largest centred square keeps the shape undistorted: a 30 by 24 rectangle gives side 24,
    // starting 3 to the right of its left edge.
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const qreal u = side / 24.0; // drawn on a 24-unit grid
    // Maps grid points to painter coordinates. For a 48-pixel square u is 2, so (12, 5) lands 24
    // right and 10 down from the corner, and the 1.8 pen becomes 3.6 wide.
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.8 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (shape) {
    case ComposerIconShape::Smiley: {
        painter.drawEllipse(QRectF(at(3, 3), at(21, 21)));
        painter.setBrush(color);
        // The eyes are filled without a pen, as a stroke would enlarge them; the outline pen comes
        // back for the mouth.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at(9, 10), 1.2 * u, 1.2 * u);
        painter.drawEllipse(at(15, 10), 1.2 * u, 1.2 * u);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath mouth(at(8, 14.5));
        // The curve only goes halfway to its control point, so the mouth's lowest point is at
        // 16.5, not 18.5.
        mouth.quadTo(at(12, 18.5), at(16, 14.5));
        painter.drawPath(mouth);
        break;
    }
    case ComposerIconShape::Keyboard: {
        painter.drawRoundedRect(QRectF(at(2.5, 6), at(21.5, 18)), 2 * u, 2 * u);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        for (int row = 0; row < 2; ++row) {
            // Dots fall at x 6, 9, 12, 15 and 18 and at y 9.5 and 12.3, centred on 12 and clear of
            // the space bar at 15.3.
            for (int column = 0; column < 5; ++column)
                painter.drawEllipse(at(6 + column * 3, 9.5 + row * 2.8), 0.9 * u, 0.9 * u);
        }
        painter.setPen(pen);
        painter.drawLine(at(8.5, 15.3), at(15.5, 15.3));
        break;
    }
    case ComposerIconShape::Backspace: {
        QPainterPath key(at(8, 5));
        key.lineTo(at(20, 5));
        key.quadTo(at(22, 5), at(22, 7));
        key.lineTo(at(22, 17));
        key.quadTo(at(22, 19), at(20, 19));
        key.lineTo(at(8, 19));
        key.lineTo(at(2, 12));
        key.closeSubpath();
        painter.drawPath(key);
        painter.drawLine(at(11.5, 9), at(17.5, 15));
        painter.drawLine(at(17.5, 9), at(11.5, 15));
        break;
    }
    case ComposerIconShape::Plus:
        painter.drawLine(at(12, 5), at(12, 19));
        painter.drawLine(at(5, 12), at(19, 12));
        break;
    case ComposerIconShape::Document: {
        QPainterPath page(at(6, 3));
        page.lineTo(at(14, 3));
        page.lineTo(at(19, 8));
        page.lineTo(at(19, 21));
        page.lineTo(at(6, 21));
        page.closeSubpath();
        painter.drawPath(page);
        // The page outline cuts the corner from (14, 3) to (19, 8); this line closes the cut into
        // a folded triangle.
        painter.drawPolyline(QPolygonF({ at(14, 3), at(14, 8), at(19, 8) }));
        painter.drawLine(at(9, 13), at(16, 13));
        painter.drawLine(at(9, 17), at(16, 17));
        break;
    }
    }
    painter.restore();
}

QIcon ConversationComposerIcons::icon(ComposerIconShape shape, const QColor &color, int size, const QColor &disabledColor)
{
    // Everything the callback draws with has to be in this key. A new parameter left out of it
    // would make different icons share one entry.
    const std::initializer_list<qint64> look { qint64(shape), NuvoIconCache::key(color), size,
        NuvoIconCache::key(disabledColor) };
    return NuvoIconCache::icon("composer", look, [&] {
        QIcon icon;
        for (const qreal ratio : { 1.0, 2.0 }) {
            icon.addPixmap(composerIconPixmap(shape, color, size, ratio), QIcon::Normal);
            // Without a valid disabled colour no disabled pixmap is added, and Qt derives that
            // look from the normal one.
            if (disabledColor.isValid())
                icon.addPixmap(composerIconPixmap(shape, disabledColor, size, ratio), QIcon::Disabled);
        }
        return icon;
    });
}
