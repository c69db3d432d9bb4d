/*
 * Draws the glyphs of the mine tab as vectors and turns them into icons. paint() hands four shapes
 * to the shared icon set and draws the others itself through strokeIn(), which maps a 24 by 24 box
 * onto the target rect. icon() calls paint() for two pixel densities and keeps the result in the
 * icon cache.
 */
#include "components/mine/mine_glyph.h"

#include "components/common/nuvo_icon_cache.h"
#include "components/common/nuvo_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Strokes are drawn in a 24 by 24 box scaled into the rect.
void strokeIn(QPainter &painter, const QRectF &rect, const QColor &color, const std::function<void(QPainter &)> &draw)
{
    // The shorter side sets the scale and the box is centred: in a rect 40 by 24 the side is 24
    // and the drawing starts 8 from the left. The translation comes before the scale, so it is
    // still in the units of the rect.
    const qreal side = qMin(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // The width is in box units and scales with the glyph: 1.8 at size 24, 3.6 at size 48.
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Draw callbacks may change the pen and brush freely, as the restore after them undoes it.
    draw(painter);
    painter.restore();
}

// A head above open shoulders, 13 wide and 16 high times scale, with its upper edge at top. At
// scale 1 the head ends 7 below top and the shoulder curve peaks at 11.5, which leaves a gap for
// the neck.
void person(QPainter &p, qreal cx, qreal top, qreal scale)
{
    p.drawEllipse(QPointF(cx, top + 3.5 * scale), 3.5 * scale, 3.5 * scale);
    QPainterPath body;
    body.moveTo(cx - 6.5 * scale, top + 16 * scale);
    body.cubicTo(cx - 6.5 * scale, top + 10 * scale, cx + 6.5 * scale, top + 10 * scale, cx + 6.5 * scale, top + 16 * scale);
    p.drawPath(body);
}

} // namespace

void MineGlyphs::paint(QPainter &painter, MineGlyph glyph, const QRectF &rect, const QColor &color)
{
    switch (glyph) {
    case MineGlyph::Explore:
        NuvoIcons::paint(painter, NuvoIconShape::Compass, rect, color);
        return;
    case MineGlyph::Bookmark:
        NuvoIcons::paint(painter, NuvoIconShape::Bookmark, rect, color);
        return;
    case MineGlyph::Home:
        NuvoIcons::paint(painter, NuvoIconShape::Home, rect, color);
        return;
    case MineGlyph::CloudOff:
        NuvoIcons::paint(painter, NuvoIconShape::CloudOff, rect, color);
        return;
    // Anything not returned above needs a case in the second switch, or it draws nothing.
    default:
        break;
    }
    strokeIn(painter, rect, color, [glyph, color](QPainter &p) {
        switch (glyph) {
        case MineGlyph::QrCode:
            // Each finder square is 7 wide with a 2 wide core, inset by 2.5 on every side.
            // fillRect() ignores the pen, so the colour is passed along.
            for (const QPointF corner : { QPointF(3, 3), QPointF(14, 3), QPointF(3, 14) }) {
                p.drawRoundedRect(QRectF(corner, QSizeF(7, 7)), 1.5, 1.5);
                p.fillRect(QRectF(corner + QPointF(2.5, 2.5), QSizeF(2, 2)), color);
            }
            p.fillRect(QRectF(14, 14, 3, 3), color);
            p.fillRect(QRectF(18.5, 18.5, 2.5, 2.5), color);
            p.fillRect(QRectF(18.5, 14, 2.5, 2.5), color);
            p.fillRect(QRectF(14, 18.5, 2.5, 2.5), color);
            break;
        case MineGlyph::Copy:
            p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
            // Only the visible part of the rear sheet is drawn, as an open line that stops short
            // of the front one.
            p.drawPolyline(QPolygonF({ QPointF(16, 5), QPointF(16, 4), QPointF(5, 4), QPointF(4, 5), QPointF(4, 16),
                QPointF(5, 17) }));
            break;
        case MineGlyph::PersonAdd:
            person(p, 9, 3, 1.0);
            p.drawLine(QPointF(19, 7), QPointF(19, 13));
            p.drawLine(QPointF(16, 10), QPointF(22, 10));
            break;
        case MineGlyph::Bolt:
            p.drawPolygon(QPolygonF({ QPointF(13, 2), QPointF(5, 13.5), QPointF(11.5, 13.5), QPointF(10.5, 22),
                QPointF(19, 10), QPointF(12.5, 10) }));
            break;
        case MineGlyph::Groups:
            person(p, 12, 4, 0.95);
            person(p, 5, 7, 0.65);
            person(p, 19, 7, 0.65);
            break;
        case MineGlyph::Article:
            p.drawRoundedRect(QRectF(4, 3, 16, 18), 2.5, 2.5);
            // The last line ends at 13 instead of 16, like the end of a paragraph.
            for (const qreal y : { 8.0, 12.0, 16.0 })
                p.drawLine(QPointF(8, y), QPointF(y == 16.0 ? 13 : 16, y));
            break;
        case MineGlyph::Tune:
            for (const auto &[y, knob] : { std::pair { 6.0, 15.0 }, std::pair { 12.0, 8.0 }, std::pair { 18.0, 13.0 } }) {
                p.drawLine(QPointF(3, y), QPointF(21, y));
                // The white fill hides the slider line under the knob, so the knob is white inside
                // on any background.
                p.setBrush(Qt::white);
                p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
                p.setBrush(Qt::NoBrush);
            }
            break;
        case MineGlyph::Lock:
            p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2.5, 2.5);
            // Angles are in sixteenths of a degree, so this is the upper half of the ellipse. It
            // ends at 4 + 11 / 2 = 9.5, where the two short legs carry on down to the body at
            // 10.5.
            p.drawArc(QRectF(8, 4, 8, 11), 0, 180 * 16);
            p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
            p.drawLine(QPointF(16, 9.5), QPointF(16, 10.5));
            break;
        case MineGlyph::Verified: {
            // Without a pen the disc keeps its exact 20 width; the check is then stroked in white
            // over it.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(2, 2, 20, 20));
            QPen check(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(check);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({ QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9) }));
            break;
        }
        case MineGlyph::PremiumRibbon: {
            p.drawEllipse(QPointF(12, 9), 6, 6);
            p.drawEllipse(QPointF(12, 9), 2.5, 2.5);
            QPainterPath tails;
            // The tails start and end on the medal's rim, and the path stays open so that no line
            // crosses the medal.
            tails.moveTo(8.5, 13.8);
            tails.lineTo(7, 21);
            tails.lineTo(10, 19.5);
            tails.lineTo(12, 21.5);
            tails.lineTo(14, 19.5);
            tails.lineTo(17, 21);
            tails.lineTo(15.5, 13.8);
            p.drawPath(tails);
            break;
        }
        case MineGlyph::FaceRetouching: {
            p.drawEllipse(QPointF(11, 13), 8, 8);
            // With a round cap a point comes out as a dot as wide as the pen, which makes the
            // eyes.
            p.drawPoint(QPointF(8.2, 12));
            p.drawPoint(QPointF(13.8, 12));
            QPainterPath smile;
            smile.moveTo(8, 16);
            smile.quadTo(11, 18.6, 14, 16);
            p.drawPath(smile);
            // The sparkle at the upper right.
            p.drawLine(QPointF(20, 2.5), QPointF(20, 7.5));
            p.drawLine(QPointF(17.5, 5), QPointF(22.5, 5));
            break;
        }
        case MineGlyph::Palette: {
            QPainterPath palette;
            palette.moveTo(12, 3);
            palette.cubicTo(6.5, 3, 3, 7, 3, 12);
            palette.cubicTo(3, 17, 7, 21, 12, 21);
            palette.cubicTo(13.4, 21, 14, 20, 13.6, 18.8);
            palette.cubicTo(13.1, 17.3, 14, 16, 15.6, 16);
            palette.lineTo(17.5, 16);
            palette.cubicTo(19.6, 16, 21, 14.4, 21, 12.2);
            palette.cubicTo(21, 7, 17, 3, 12, 3);
            p.drawPath(palette);
            // The pen reaches 0.9 to either side of the outline, so a radius of 0.9 closes the
            // middle and the spots look filled without a brush.
            for (const QPointF &spot : { QPointF(7.5, 11), QPointF(10, 7.3), QPointF(14.5, 7.3), QPointF(17, 11) })
                p.drawEllipse(spot, 0.9, 0.9);
            break;
        }
        default:
            break;
        }
    });
}

QIcon MineGlyphs::icon(MineGlyph glyph, const QColor &color, int size)
{
    // The key holds all that changes the picture; a new parameter of icon() has to join it, or
    // different icons would share one entry.
    return NuvoIconCache::icon("mine-glyph", { qint64(glyph), NuvoIconCache::key(color), size }, [&] {
        QIcon icon;
        for (const qreal ratio : { 1.0, 2.0 }) {
            QPixmap pixmap(QSize(size, size) * ratio);
            // With the ratio set before painting, the same logical rect fills both pixmaps: size
            // 20 gives 20 and 40 pixels a side.
            pixmap.setDevicePixelRatio(ratio);
            // A new pixmap has undefined content, so it is cleared before drawing.
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            paint(painter, glyph, QRectF(0, 0, size, size), color);
            // Painting must end before the pixmap is copied into the icon.
            painter.end();
            icon.addPixmap(pixmap);
        }
        return icon;
    });
}
