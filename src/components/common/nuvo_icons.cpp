/*
 * Draws the client's icons as vector shapes on a 24 x 24 grid and hands them out as pixmaps or as
 * icons. paint() fits the grid into the target rectangle and looks the shape up in its own switch;
 * a shape it does not list passes through paintShapes(), paintContentShapes() and
 * paintServiceShapes() in turn. icon() and toggleIcon() ask the shared cache first and only on a
 * miss paint their pixmaps, through addIconPixmaps(), pixmap() and paint(). The drawing helpers
 * each set pen and brush themselves, so a shape can mix them in any order.
 */
#include "components/common/nuvo_icons.h"

#include "components/common/nuvo_icon_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Shapes are designed on a 24 x 24 grid.
constexpr qreal kGrid = 24;

// A round cap reaches half the width past the end of a line: at width 2.2 a line ending at 19
// shows up to 20.1. Points near the edge of the grid have to leave room for that.
QPen roundPen(const QColor &color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Without a pen the dot has exactly the given radius. The painter is left with no pen and a filled
// brush, so code that draws on it directly afterwards has to set both.
void drawDot(QPainter &painter, const QColor &color, QPointF centre, qreal radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

// Needs at least one point, since the first is read unchecked. The line goes out as one path, so
// its corners are joined round and a translucent colour does not darken where segments meet. It
// stays open; a caller that wants it closed repeats the first point at the end.
void drawPolyline(QPainter &painter, const QColor &color, qreal width, std::initializer_list<QPointF> points)
{
    painter.setPen(roundPen(color, width));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    painter.drawPath(path);
}

void strokePath(QPainter &painter, const QColor &color, qreal width, const QPainterPath &path)
{
    painter.setPen(roundPen(color, width));
    // With a brush set, drawPath() would also fill the area of an open path as if it were closed.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Filled with a thin stroke of the same colour, so the corners come out rounded like the outlines.
void fillPath(QPainter &painter, const QColor &color, const QPainterPath &path)
{
    // The stroke adds 0.6 around the shape, and takes 0.6 from each side of a hole cut into it.
    painter.setPen(roundPen(color, 1.2));
    painter.setBrush(color);
    painter.drawPath(path);
}

QPainterPath circlePath(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// Head and shoulders: the shoulders as an open arc, or closed along the bottom when filled.
QPainterPath shouldersPath(qreal left, qreal right, qreal top, qreal bottom, bool closed)
{
    // Two curves mirrored about the middle. Their inner control points lie at the height of the
    // top, so the halves meet there without a kink. For 4.5 to 19.5 across and 14 to 20.5 down,
    // the middle is 12, the inner controls are at x 7.5 and 16.5, and the outer ones at y 16.275.
    const qreal middle = (left + right) / 2;
    QPainterPath path;
    path.moveTo(left, bottom);
    path.cubicTo(left, top + (bottom - top) * 0.35, middle - (right - left) * 0.3, top, middle, top);
    path.cubicTo(middle + (right - left) * 0.3, top, right, top + (bottom - top) * 0.35, right, bottom);
    // Filling closes a path by itself, but the thin stroke of fillPath() would leave out the
    // bottom edge.
    if (closed)
        path.closeSubpath();
    return path;
}

// One closed outline for both the stroked and the filled house. The roof runs from 3.5 to 20.5 and
// the walls from 5.5 to 18.5, so the eaves stand out by 2 on each side.
QPainterPath housePath()
{
    QPainterPath path;
    path.moveTo(3.5, 11);
    path.lineTo(12, 3.8);
    path.lineTo(20.5, 11);
    path.lineTo(18.5, 11);
    path.lineTo(18.5, 19.5);
    path.lineTo(5.5, 19.5);
    path.lineTo(5.5, 11);
    path.closeSubpath();
    return path;
}

// The four points are symmetric about the centre of the grid, opposite ones adding up to 24 in x
// and y, so the needle sits in the middle of the dial.
QPainterPath compassNeedlePath()
{
    QPainterPath path;
    path.moveTo(15.8, 8.2);
    path.lineTo(13.4, 13.4);
    path.lineTo(8.2, 15.8);
    path.lineTo(10.6, 10.6);
    path.closeSubpath();
    return path;
}

// The tail starts at y 16, inside the body that ends at 17.5. Uniting the overlapping shapes
// removes the edges between them, which the stroked bubble would otherwise show as lines.
QPainterPath bubblePath()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 4.5, 18, 13), 4.5, 4.5);
    QPainterPath tail;
    tail.moveTo(6.5, 16);
    tail.lineTo(6.5, 20.5);
    tail.lineTo(11.5, 16.5);
    tail.closeSubpath();
    return body.united(tail);
}

// Runs from the lower tip up the left lobe to the notch at (12, 6.6) and back down the right one.
// The right half is the left with each x taken from 24, so a change on one side has to be made on
// the other.
QPainterPath heartPath()
{
    QPainterPath path;
    path.moveTo(12, 20);
    path.cubicTo(4, 14.5, 2.5, 11, 2.5, 8.2);
    path.cubicTo(2.5, 5.4, 4.7, 3.5, 7.2, 3.5);
    path.cubicTo(9.2, 3.5, 11, 4.8, 12, 6.6);
    path.cubicTo(13, 4.8, 14.8, 3.5, 16.8, 3.5);
    path.cubicTo(19.3, 3.5, 21.5, 5.4, 21.5, 8.2);
    path.cubicTo(21.5, 11, 20, 14.5, 12, 20);
    path.closeSubpath();
    return path;
}

QPainterPath bookmarkPath()
{
    QPainterPath path;
    path.moveTo(6, 3.5);
    path.lineTo(18, 3.5);
    path.lineTo(18, 20.5);
    path.lineTo(12, 16);
    path.lineTo(6, 20.5);
    path.closeSubpath();
    return path;
}

// Closes itself, so callers do not repeat the first point as they do with drawPolyline(). It needs
// at least one point.
QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    path.closeSubpath();
    return path;
}

QPainterPath roundedBoxPath(const QRectF &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// A bow on a box's top edge at y: the gift box's and the gift card's ribbon.
QPainterPath bowPath(qreal y)
{
    // Each loop starts at the knot in the middle and ends on the edge 3.5 to its side; the second
    // moveTo() begins a new loop there instead of drawing a line back.
    QPainterPath bow;
    bow.moveTo(12, y);
    bow.cubicTo(9, y - 5, 5.5, y - 2, 8.5, y);
    bow.moveTo(12, y);
    bow.cubicTo(15, y - 5, 18.5, y - 2, 15.5, y);
    return bow;
}

// The icons of the companion service's entries: its orders by stage, after-sales, points, the mall, coupons and
// invitations.
void paintServiceShapes(QPainter &painter, NuvoIconShape shape, const QColor &color)
{
    constexpr qreal line = 1.8;
    switch (shape) {
    case NuvoIconShape::Clock:
        strokePath(painter, color, line, circlePath({ 12, 12 }, 8.5));
        // Both hands are one line bent at the centre, which gives a round joint there.
        drawPolyline(painter, color, line, { { 12, 7.5 }, { 12, 12 }, { 15.5, 14 } });
        break;
    case NuvoIconShape::PaymentCard:
        strokePath(painter, color, line, roundedBoxPath(QRectF(3, 5.5, 18, 13), 2.5));
        drawPolyline(painter, color, line, { { 3, 10 }, { 21, 10 } });
        drawPolyline(painter, color, line, { { 6.5, 15 }, { 10, 15 } });
        break;
    case NuvoIconShape::Luggage:
        strokePath(painter, color, line, roundedBoxPath(QRectF(5, 7.5, 14, 12), 2.5));
        drawPolyline(painter, color, line, { { 9, 7.5 }, { 9, 4.5 }, { 15, 4.5 }, { 15, 7.5 } });
        drawPolyline(painter, color, line, { { 9.5, 10.5 }, { 9.5, 16.5 } });
        drawPolyline(painter, color, line, { { 14.5, 10.5 }, { 14.5, 16.5 } });
        drawPolyline(painter, color, line, { { 8, 19.5 }, { 8, 21 } });
        drawPolyline(painter, color, line, { { 16, 19.5 }, { 16, 21 } });
        break;
    case NuvoIconShape::SupportAgent: {
        strokePath(painter, color, line, circlePath({ 12, 11 }, 4.5));
        QPainterPath band;
        band.moveTo(5, 12);
        // A curve stays short of its control points: with ends at y 12 and controls at y 3, the
        // top of the band lies at 5.25.
        band.cubicTo(5, 3, 19, 3, 19, 12);
        strokePath(painter, color, line, band);
        strokePath(painter, color, line, roundedBoxPath(QRectF(3.8, 10.5, 2.6, 4.5), 1.2));
        strokePath(painter, color, line, roundedBoxPath(QRectF(17.6, 10.5, 2.6, 4.5), 1.2));
        QPainterPath mic;
        // The microphone arm starts at the lower edge of the right ear cup, whose box ends at y
        // 15.
        mic.moveTo(19, 15);
        mic.quadTo(19, 18.5, 14, 18.5);
        strokePath(painter, color, line, mic);
        QPainterPath shoulders;
        // Only the left shoulder is drawn; the right side is left to the microphone arm.
        shoulders.moveTo(5.5, 21.5);
        shoulders.cubicTo(6.5, 17.5, 9, 16.5, 12, 16.5);
        strokePath(painter, color, line, shoulders);
        break;
    }
    case NuvoIconShape::Coin:
        strokePath(painter, color, line, circlePath({ 12, 12 }, 8.5));
        strokePath(painter, color, line, circlePath({ 12, 12 }, 5));
        drawPolyline(painter, color, line, { { 12, 9.5 }, { 12, 14.5 } });
        break;
    case NuvoIconShape::GiftBox:
        strokePath(painter, color, line, roundedBoxPath(QRectF(3.5, 8.5, 17, 4), 1.2));
        strokePath(painter, color, line, roundedBoxPath(QRectF(5, 12.5, 14, 8), 1.2));
        drawPolyline(painter, color, line, { { 12, 8.5 }, { 12, 20.5 } });
        strokePath(painter, color, line, bowPath(8.5));
        break;
    case NuvoIconShape::Ticket: {
        QPainterPath ticket;
        ticket.moveTo(3, 6);
        ticket.lineTo(21, 6);
        ticket.lineTo(21, 10);
        // Angles count counterclockwise from three o'clock. From 90 degrees over 180 the arc goes
        // from (21, 10) by way of (19, 12) to (21, 14), which cuts the notch into the ticket; the
        // left arc does the same through (5, 12). Each arc begins at the point just reached, so no
        // extra line joins them.
        ticket.arcTo(QRectF(19, 10, 4, 4), 90, 180);
        ticket.lineTo(21, 18);
        ticket.lineTo(3, 18);
        ticket.lineTo(3, 14);
        ticket.arcTo(QRectF(1, 10, 4, 4), -90, 180);
        ticket.closeSubpath();
        strokePath(painter, color, line, ticket);
        // The perforation is three dashes of 1.5 with 2.25 between them. The round caps take 0.9
        // from each end of a gap, so 0.45 stays open; longer dashes would run together.
        drawPolyline(painter, color, line, { { 15, 7.5 }, { 15, 9 } });
        drawPolyline(painter, color, line, { { 15, 11.25 }, { 15, 12.75 } });
        drawPolyline(painter, color, line, { { 15, 15 }, { 15, 16.5 } });
        break;
    }
    case NuvoIconShape::GiftCard:
        strokePath(painter, color, line, roundedBoxPath(QRectF(3, 6, 18, 13), 2.5));
        drawPolyline(painter, color, line, { { 3, 11 }, { 21, 11 } });
        drawPolyline(painter, color, line, { { 9, 6 }, { 9, 19 } });
        strokePath(painter, color, line, bowPath(11));
        break;
    case NuvoIconShape::PersonAdd: {
        strokePath(painter, color, line, circlePath({ 10, 8 }, 3.8));
        QPainterPath body;
        // The right shoulder stops at x 15.6 to make room for the plus, which begins at 16.
        body.moveTo(3, 20);
        body.cubicTo(3, 15, 6.5, 13.5, 10, 13.5);
        body.cubicTo(12.5, 13.5, 14.5, 14.3, 15.6, 15.8);
        strokePath(painter, color, line, body);
        drawPolyline(painter, color, line, { { 19, 14.5 }, { 19, 20.5 } });
        drawPolyline(painter, color, line, { { 16, 17.5 }, { 22, 17.5 } });
        break;
    }
    case NuvoIconShape::Note:
        strokePath(painter, color, line, roundedBoxPath(QRectF(5, 3.5, 14, 17), 2.5));
        drawPolyline(painter, color, line, { { 8.5, 8.5 }, { 15.5, 8.5 } });
        drawPolyline(painter, color, line, { { 8.5, 12 }, { 15.5, 12 } });
        drawPolyline(painter, color, line, { { 8.5, 15.5 }, { 12.5, 15.5 } });
        break;
    // The end of the chain: a shape without a case in any of the four switches draws nothing, and
    // its pixmap stays transparent.
    default:
        break;
    }
}

// The icons of content and its actions: likes, bookmarks, sharing, reports, places and review states.
void paintContentShapes(QPainter &painter, NuvoIconShape shape, const QColor &color)
{
    constexpr qreal line = 1.8;
    switch (shape) {
    case NuvoIconShape::Heart:
        strokePath(painter, color, line, heartPath());
        break;
    case NuvoIconShape::HeartFilled:
        fillPath(painter, color, heartPath());
        break;
    case NuvoIconShape::Bookmark:
        strokePath(painter, color, line, bookmarkPath());
        break;
    case NuvoIconShape::BookmarkFilled:
        fillPath(painter, color, bookmarkPath());
        break;
    case NuvoIconShape::Share:
        // The lines end about 1.8 from the centres of the nodes, which are 3.1 in radius with
        // their stroke, so the discs drawn afterwards cover the line ends.
        drawPolyline(painter, color, line, { { 8, 11 }, { 16, 6.5 } });
        drawPolyline(painter, color, line, { { 8, 13 }, { 16, 17.5 } });
        for (const QPointF centre : { QPointF(6.5, 12), QPointF(17.5, 5.5), QPointF(17.5, 18.5) })
            fillPath(painter, color, circlePath(centre, 2.5));
        break;
    case NuvoIconShape::Flag:
        drawPolyline(painter, color, line, { { 5.5, 21 }, { 5.5, 3.5 } });
        strokePath(painter, color, line,
            polygonPath({ { 5.5, 4 }, { 18.5, 4 }, { 15.5, 8.5 }, { 18.5, 13 }, { 5.5, 13 } }));
        break;
    case NuvoIconShape::Folder:
        strokePath(painter, color, line,
            polygonPath({ { 3, 6 }, { 9.5, 6 }, { 11.5, 8 }, { 21, 8 }, { 21, 19 }, { 3, 19 } }));
        break;
    case NuvoIconShape::AccountBox: {
        QPainterPath box;
        box.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        strokePath(painter, color, line, box);
        strokePath(painter, color, line, circlePath({ 12, 10 }, 3));
        QPainterPath shoulders;
        // arcMoveTo() puts the start on the ellipse; without it arcTo() would first draw a line
        // from the origin. From 20 degrees over 140 the arc ends at 160, evenly on both sides of
        // the top.
        shoulders.arcMoveTo(QRectF(6.5, 14, 11, 8), 20);
        shoulders.arcTo(QRectF(6.5, 14, 11, 8), 20, 140);
        strokePath(painter, color, line, shoulders);
        break;
    }
    case NuvoIconShape::Send:
        fillPath(painter, color, polygonPath({ { 3, 11.5 }, { 21, 3 }, { 14, 21 }, { 11, 13.5 } }));
        break;
    case NuvoIconShape::More:
        for (const qreal x : { 5.5, 12.0, 18.5 })
            drawDot(painter, color, { x, 12 }, 1.9);
        break;
    case NuvoIconShape::LocationPin: {
        QPainterPath pin;
        pin.moveTo(12, 21.5);
        pin.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
        pin.cubicTo(5, 5.5, 8.2, 2.5, 12, 2.5);
        pin.cubicTo(15.8, 2.5, 19, 5.5, 19, 9.5);
        pin.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
        pin.closeSubpath();
        strokePath(painter, color, line, pin);
        strokePath(painter, color, line, circlePath({ 12, 9.5 }, 2.3));
        break;
    }
    case NuvoIconShape::PushPin:
        // The cap overhangs the body, which flares into the collar; the needle points down from it.
        drawPolyline(painter, color, line, { { 7.5, 3.5 }, { 16.5, 3.5 } });
        strokePath(painter, color, line,
            polygonPath({ { 9.8, 3.5 }, { 9.8, 9 }, { 6.5, 13.5 }, { 17.5, 13.5 }, { 14.2, 9 }, { 14.2, 3.5 } }));
        drawPolyline(painter, color, line, { { 12, 13.5 }, { 12, 20.5 } });
        break;
    case NuvoIconShape::Hourglass:
        drawPolyline(painter, color, line, { { 6, 3.5 }, { 18, 3.5 } });
        drawPolyline(painter, color, line, { { 6, 20.5 }, { 18, 20.5 } });
        // Each side of the glass is bent through the centre of the grid, so the two lines touch
        // there and form the neck.
        drawPolyline(painter, color, line, { { 7.5, 3.5 }, { 7.5, 7 }, { 12, 12 }, { 7.5, 17 }, { 7.5, 20.5 } });
        drawPolyline(painter, color, line, { { 16.5, 3.5 }, { 16.5, 7 }, { 12, 12 }, { 16.5, 17 }, { 16.5, 20.5 } });
        break;
    case NuvoIconShape::RemoveCircle:
        strokePath(painter, color, line, circlePath({ 12, 12 }, 8.5));
        drawPolyline(painter, color, line, { { 8, 12 }, { 16, 12 } });
        break;
    case NuvoIconShape::Calendar: {
        QPainterPath sheet;
        sheet.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        strokePath(painter, color, line, sheet);
        drawPolyline(painter, color, line, { { 3.5, 10 }, { 20.5, 10 } });
        drawPolyline(painter, color, line, { { 8, 3 }, { 8, 7 } });
        drawPolyline(painter, color, line, { { 16, 3 }, { 16, 7 } });
        break;
    }
    case NuvoIconShape::Lock: {
        QPainterPath body;
        body.addRoundedRect(QRectF(5, 10.5, 14, 10), 2.5, 2.5);
        strokePath(painter, color, line, body);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // The negative sweep runs clockwise, from (8, 7.5) over the top to (16, 7.5). A positive
        // one would pass below and turn the shackle upside down.
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        strokePath(painter, color, line, shackle);
        drawPolyline(painter, color, line, { { 12, 14.5 }, { 12, 16.5 } });
        break;
    }
    case NuvoIconShape::History: {
        // Three quarters of a dial from the left round to the bottom, the arrow head at its start.
        QPainterPath dial;
        dial.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 160);
        // Clockwise by 290 degrees: from 160, near (4, 9.1), round to -130, near (6.5, 18.5). The
        // 70 degrees left open are on the left.
        dial.arcTo(QRectF(3.5, 3.5, 17, 17), 160, -290);
        strokePath(painter, color, line, dial);
        drawPolyline(painter, color, line, { { 2.5, 7 }, { 4.2, 10.6 }, { 7.8, 9.2 } });
        drawPolyline(painter, color, line, { { 12, 7.5 }, { 12, 12 }, { 15, 14 } });
        break;
    }
    // The lower arrow is the upper one turned half round about the centre, so (4, 8.5) becomes
    // (20, 15.5); the two are best changed together.
    case NuvoIconShape::Swap:
        drawPolyline(painter, color, line, { { 4, 8.5 }, { 19, 8.5 } });
        drawPolyline(painter, color, line, { { 15.5, 5 }, { 19, 8.5 }, { 15.5, 12 } });
        drawPolyline(painter, color, line, { { 20, 15.5 }, { 5, 15.5 } });
        drawPolyline(painter, color, line, { { 8.5, 12 }, { 5, 15.5 }, { 8.5, 19 } });
        break;
    case NuvoIconShape::AccountBalance:
        // The gable is closed by repeating its first point; the round caps of both ends fall on
        // each other and look like a joined corner.
        drawPolyline(painter, color, line, { { 3.5, 9.5 }, { 12, 4 }, { 20.5, 9.5 }, { 3.5, 9.5 } });
        for (const qreal x : { 6.5, 10.2, 13.8, 17.5 })
            drawPolyline(painter, color, line, { { x, 12 }, { x, 17 } });
        drawPolyline(painter, color, line, { { 3.5, 20 }, { 20.5, 20 } });
        break;
    case NuvoIconShape::Help: {
        strokePath(painter, color, line, circlePath({ 12, 12 }, 9));
        QPainterPath mark;
        // The hook is a chain of curves, each starting where the one before ended. It stops at y
        // 13.8, or 14.7 with its cap, and the dot begins at 15.5, so 0.8 stays clear between them.
        mark.moveTo(9.4, 9.6);
        mark.quadTo(9.4, 7.2, 12, 7.2);
        mark.quadTo(14.6, 7.2, 14.6, 9.5);
        mark.quadTo(14.6, 11, 13, 11.9);
        mark.quadTo(12, 12.5, 12, 13.8);
        strokePath(painter, color, line, mark);
        drawDot(painter, color, { 12, 16.7 }, 1.2);
        break;
    }
    default:
        paintServiceShapes(painter, shape, color);
        break;
    }
}

// The second stage, for the shapes paint() does not list. Outlined and filled versions of a shape
// share their path builders where they can, so that switching between them does not shift the
// picture.
void paintShapes(QPainter &painter, NuvoIconShape shape, const QColor &color)
{
    constexpr qreal line = 1.8;
    switch (shape) {
    case NuvoIconShape::Camera: {
        QPainterPath body;
        body.addRoundedRect(QRectF(3, 7, 18, 12.5), 2.5, 2.5);
        strokePath(painter, color, line, body);
        drawPolyline(painter, color, line, { { 8.5, 7 }, { 9.8, 4.8 }, { 14.2, 4.8 }, { 15.5, 7 } });
        strokePath(painter, color, line, circlePath({ 12, 13.2 }, 3.3));
        break;
    }
    case NuvoIconShape::Person:
        strokePath(painter, color, line, circlePath({ 12, 8 }, 3.8));
        strokePath(painter, color, line, shouldersPath(4.5, 19.5, 14, 20.5, false));
        break;
    // The same figure as Person with a bar across it; a change to one belongs in the other.
    case NuvoIconShape::PersonOff:
        strokePath(painter, color, line, circlePath({ 12, 8 }, 3.8));
        strokePath(painter, color, line, shouldersPath(4.5, 19.5, 14, 20.5, false));
        drawPolyline(painter, color, line, { { 4, 4 }, { 20, 20 } });
        break;
    case NuvoIconShape::PersonFilled:
        fillPath(painter, color, circlePath({ 12, 8 }, 4));
        fillPath(painter, color, shouldersPath(4.5, 19.5, 13.6, 20.5, true));
        break;
    case NuvoIconShape::Home:
        strokePath(painter, color, line, housePath());
        drawPolyline(painter, color, line, { { 10, 19.5 }, { 10, 14.5 }, { 14, 14.5 }, { 14, 19.5 } });
        break;
    case NuvoIconShape::HomeFilled: {
        QPainterPath door;
        // The door reaches y 19.8, just past the wall's lower edge at 19.5, so the cut opens at
        // the bottom instead of leaving a sill in the path. The stroke of fillPath() narrows its
        // 3.6 to 2.4.
        door.addRoundedRect(QRectF(10.2, 14.2, 3.6, 5.6), 0.8, 0.8);
        fillPath(painter, color, housePath().subtracted(door));
        break;
    }
    case NuvoIconShape::Compass:
        strokePath(painter, color, line, circlePath({ 12, 12 }, 9));
        strokePath(painter, color, 1.6, compassNeedlePath());
        break;
    case NuvoIconShape::CompassFilled:
        // The needle is a hole, not a second colour, so the background shows through it.
        fillPath(painter, color, circlePath({ 12, 12 }, 9.6).subtracted(compassNeedlePath()));
        break;
    case NuvoIconShape::People:
        strokePath(painter, color, line, circlePath({ 9, 8.2 }, 3.2));
        strokePath(painter, color, line, shouldersPath(3, 15, 13.5, 19.5, false));
        {
            QPainterPath back;
            back.moveTo(16.4, 5.3);
            // Clockwise from the top of the head to its bottom: only the right half is drawn, so
            // this figure seems to stand behind the first.
            back.arcTo(QRectF(13.6, 5.3, 5.6, 5.6), 90, -180);
            strokePath(painter, color, line, back);
            QPainterPath backShoulders;
            backShoulders.moveTo(17, 13.7);
            backShoulders.cubicTo(19.4, 14.3, 21, 16.2, 21, 19.5);
            strokePath(painter, color, line, backShoulders);
        }
        break;
    case NuvoIconShape::PeopleFilled:
        fillPath(painter, color, circlePath({ 16.4, 8.4 }, 2.7));
        fillPath(painter, color, shouldersPath(12.5, 21.2, 13.8, 19.6, true));
        fillPath(painter, color, circlePath({ 9, 8.2 }, 3.4).united(shouldersPath(2.8, 15.2, 13.2, 19.8, true)));
        break;
    case NuvoIconShape::ChatBubble:
        strokePath(painter, color, line, bubblePath());
        break;
    case NuvoIconShape::ChatBubbleFilled:
        fillPath(painter, color, bubblePath());
        break;
    default:
        paintContentShapes(painter, shape, color);
        break;
    }
}

} // namespace

void NuvoIcons::paint(QPainter &painter, NuvoIconShape shape, const QRectF &rect, const QColor &color)
{
    // The icon keeps its proportions and is centred in a rectangle that is not square. In one of
    // 40 x 20 at the origin the side is 20, the left edge moves to x 10, and the scale is 20 / 24,
    // which turns a stroke of 1.8 into 1.5.
    const qreal side = std::min(rect.width(), rect.height());
    // Transform, pen, brush and render hint are given back to the caller by the restore() at the
    // end. Each case therefore leaves through break; a return inside the switch would skip it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scaling because it is measured in the caller's units; after
    // scale() it would be scaled as well.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    switch (shape) {
    // ChevronRight is this line mirrored, each x taken from 24.
    case NuvoIconShape::ChevronLeft:
        drawPolyline(painter, color, 2.2, { { 15, 5 }, { 8, 12 }, { 15, 19 } });
        break;
    case NuvoIconShape::ArrowUp:
        drawPolyline(painter, color, 2.2, { { 12, 19 }, { 12, 5 } });
        drawPolyline(painter, color, 2.2, { { 6, 11 }, { 12, 5 }, { 18, 11 } });
        break;
    case NuvoIconShape::ArrowDown:
        drawPolyline(painter, color, 2.2, { { 12, 5 }, { 12, 19 } });
        drawPolyline(painter, color, 2.2, { { 6, 13 }, { 12, 19 }, { 18, 13 } });
        break;
    case NuvoIconShape::DragHandle:
        drawPolyline(painter, color, 2.2, { { 5, 8 }, { 19, 8 } });
        drawPolyline(painter, color, 2.2, { { 5, 12 }, { 19, 12 } });
        drawPolyline(painter, color, 2.2, { { 5, 16 }, { 19, 16 } });
        break;
    case NuvoIconShape::Close:
        drawPolyline(painter, color, 2.2, { { 6, 6 }, { 18, 18 } });
        drawPolyline(painter, color, 2.2, { { 18, 6 }, { 6, 18 } });
        break;
    // Check, Cross and Exclamation are drawn with a stroke of 3, heavier than the 2.2 of Close and
    // the arrows.
    case NuvoIconShape::Check:
        drawPolyline(painter, color, 3, { { 5, 12.5 }, { 10, 17.5 }, { 19, 7 } });
        break;
    case NuvoIconShape::Cross:
        drawPolyline(painter, color, 3, { { 6.5, 6.5 }, { 17.5, 17.5 } });
        drawPolyline(painter, color, 3, { { 17.5, 6.5 }, { 6.5, 17.5 } });
        break;
    case NuvoIconShape::Exclamation:
        // The stroke ends at 15 with its cap and the dot starts at 17.1; the gap of 2.1 keeps them
        // apart at small sizes.
        drawPolyline(painter, color, 3, { { 12, 4.5 }, { 12, 13.5 } });
        drawDot(painter, color, { 12, 19 }, 1.9);
        break;
    case NuvoIconShape::Info:
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        drawPolyline(painter, color, 2.2, { { 12, 11 }, { 12, 16.5 } });
        drawDot(painter, color, { 12, 7.6 }, 1.4);
        break;
    case NuvoIconShape::Warning:
        // The first point is repeated to close the triangle.
        drawPolyline(painter, color, 2, { { 12, 3.5 }, { 21.2, 19.5 }, { 2.8, 19.5 }, { 12, 3.5 } });
        drawPolyline(painter, color, 2.2, { { 12, 9.5 }, { 12, 13.5 } });
        drawDot(painter, color, { 12, 16.6 }, 1.3);
        break;
    case NuvoIconShape::ChevronRight:
        drawPolyline(painter, color, 2.2, { { 9, 5 }, { 16, 12 }, { 9, 19 } });
        break;
    case NuvoIconShape::Landscape:
        painter.setPen(roundPen(color, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        drawPolyline(painter, color, 1.8, { { 4, 17 }, { 9.5, 11 }, { 13, 14.5 }, { 15.5, 12 }, { 20, 16.5 } });
        // Only the pen changes here: drawPolyline() left the brush empty, so the circle stays a
        // ring.
        painter.setPen(roundPen(color, 1.6));
        painter.drawEllipse(QPointF(15.5, 8.8), 1.5, 1.5);
        break;
    case NuvoIconShape::Refresh: {
        painter.setPen(roundPen(color, 2.2));
        painter.setBrush(Qt::NoBrush);
        // An open circle (sixteenths of a degree) with an arrow head at its upper end.
        painter.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 290 * 16);
        // The arc runs counterclockwise from 60 to 350 degrees, leaving 70 open on the right. Its
        // start lies near (15.5, 5.9), and the head is placed by hand around that point, so it has
        // to move when the arc changes.
        drawPolyline(painter, color, 2.2, { { 15.5, 3.5 }, { 16, 7 }, { 12.5, 7.5 } });
        break;
    }
    case NuvoIconShape::Search:
        painter.setPen(roundPen(color, 2.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The handle starts just outside the ring, whose lower right edge is near (14.7, 14.7).
        drawPolyline(painter, color, 2.2, { { 15, 15 }, { 20, 20 } });
        break;
    case NuvoIconShape::CheckCircle:
        drawDot(painter, color, { 12, 12 }, 10);
        // The tick is painted in white whatever the colour of the disc, so the colour passed in
        // has to stand out from white. CancelCircle cuts its mark out instead.
        drawPolyline(painter, Qt::white, 2.2, { { 7.5, 12.5 }, { 10.5, 15.5 }, { 16.5, 9 } });
        break;
    case NuvoIconShape::RadioCircle:
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        break;
    case NuvoIconShape::Eye:
    case NuvoIconShape::EyeOff: {
        QPainterPath outline;
        outline.moveTo(2.5, 12);
        // The lids reach only halfway to their control points: the upper one peaks at y 7.25, the
        // lower one at 16.75, and the pupil from 9 to 15 fits between them.
        outline.quadTo(12, 2.5, 21.5, 12);
        outline.quadTo(12, 21.5, 2.5, 12);
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        drawDot(painter, color, { 12, 12 }, 3);
        if (shape == NuvoIconShape::EyeOff)
            drawPolyline(painter, color, 2, { { 4.5, 4.5 }, { 19.5, 19.5 } });
        break;
    }
    case NuvoIconShape::Plus:
        drawPolyline(painter, color, 2.2, { { 12, 5 }, { 12, 19 } });
        drawPolyline(painter, color, 2.2, { { 5, 12 }, { 19, 12 } });
        break;
    case NuvoIconShape::Bell: {
        QPainterPath bell;
        bell.moveTo(5, 17);
        bell.lineTo(19, 17);
        bell.cubicTo(17.5, 15.5, 17.5, 13.5, 17.5, 10.5);
        bell.cubicTo(17.5, 7, 15, 4.8, 12, 4.8);
        bell.cubicTo(9, 4.8, 6.5, 7, 6.5, 10.5);
        bell.cubicTo(6.5, 13.5, 6.5, 15.5, 5, 17);
        strokePath(painter, color, 2, bell);
        drawPolyline(painter, color, 2, { { 10.2, 20 }, { 13.8, 20 } });
        break;
    }
    case NuvoIconShape::Gear: {
        painter.setPen(roundPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(12, 12), 3, 3);
        painter.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        // Eight teeth, 45 degrees apart, run outward from the ring at radius 6.5 to radius 9. The
        // second one, at i = 1, goes from about (16.6, 16.6) to (18.4, 18.4).
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * 3.14159265358979 / 4;
            drawPolyline(painter, color, 2.4,
                { { 12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle) },
                    { 12 + 9 * std::cos(angle), 12 + 9 * std::sin(angle) } });
        }
        break;
    }
    case NuvoIconShape::Trash: {
        drawPolyline(painter, color, 2, { { 4.5, 6.5 }, { 19.5, 6.5 } });
        drawPolyline(painter, color, 2, { { 9.5, 6.5 }, { 9.5, 4 }, { 14.5, 4 }, { 14.5, 6.5 } });
        drawPolyline(painter, color, 2, { { 6.5, 6.5 }, { 7.5, 20 }, { 16.5, 20 }, { 17.5, 6.5 } });
        drawPolyline(painter, color, 1.8, { { 10.3, 10 }, { 10.3, 16.5 } });
        drawPolyline(painter, color, 1.8, { { 13.7, 10 }, { 13.7, 16.5 } });
        break;
    }
    case NuvoIconShape::CloudOff: {
        QPainterPath cloud;
        cloud.moveTo(7, 18);
        cloud.cubicTo(4, 18, 3, 16, 3, 14.5);
        cloud.cubicTo(3, 12.5, 4.5, 11, 6.5, 11);
        cloud.cubicTo(7, 7.5, 9.5, 6, 12, 6);
        cloud.cubicTo(15, 6, 17, 8, 17.5, 10.5);
        cloud.cubicTo(19.5, 10.5, 21, 12, 21, 14.2);
        cloud.cubicTo(21, 16.5, 19.5, 18, 17, 18);
        cloud.closeSubpath();
        strokePath(painter, color, 2, cloud);
        drawPolyline(painter, color, 2, { { 4, 4 }, { 20, 20 } });
        break;
    }
    case NuvoIconShape::CancelCircle: {
        // The cross is cut out of the disc, so whatever lies below shows through it.
        QPainterPath cross;
        cross.moveTo(8.8, 8.8);
        cross.lineTo(15.2, 15.2);
        cross.moveTo(15.2, 8.8);
        cross.lineTo(8.8, 15.2);
        // Bare lines enclose no area that could be subtracted, so the stroker first turns the
        // cross into a shape 2 wide. The stroke of fillPath() then takes 0.6 from each side, and a
        // gap of 0.8 remains; a narrower cross could close up.
        QPainterPathStroker stroker;
        stroker.setWidth(2);
        stroker.setCapStyle(Qt::RoundCap);
        fillPath(painter, color, circlePath({ 12, 12 }, 9.5).subtracted(stroker.createStroke(cross)));
        break;
    }
    default:
        paintShapes(painter, shape, color);
        break;
    }
    painter.restore();
}

namespace {

// Adds the picture in normal and double density, so that QIcon has a sharp one for both kinds of
// screen. Only the Normal mode is supplied; the disabled look is left to QIcon to derive.
void addIconPixmaps(QIcon &icon, NuvoIconShape shape, const QColor &color, int size, QIcon::State state)
{
    for (const qreal ratio : { 1.0, 2.0 })
        icon.addPixmap(NuvoIcons::pixmap(shape, color, size, ratio), QIcon::Normal, state);
}

} // namespace

// Paints afresh at each call, without the cache. The size is in logical pixels: 22 at a ratio of 2
// gives a pixmap of 44 x 44 that still takes up 22 x 22 on screen.
QPixmap NuvoIcons::pixmap(NuvoIconShape shape, const QColor &color, int size, qreal ratio)
{
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    // Set before the painter opens, so that it works in logical units and the rectangle below can
    // use the plain size. Left out, the icon would fill only a quarter of a pixmap of ratio 2.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, and the shapes cover only part of it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    NuvoIcons::paint(painter, shape, QRectF(0, 0, size, size), color);
    painter.end();
    return pixmap;
}

QIcon NuvoIcons::icon(NuvoIconShape shape, const QColor &color, int size)
{
    // Everything the lambda paints from has to be in the key, or the first look painted would be
    // returned for others too. The cache runs the lambda before it returns, so capturing the
    // parameters by reference is enough.
    return NuvoIconCache::icon("nuvo", { qint64(shape), NuvoIconCache::key(color), size }, [&] {
        QIcon icon;
        addIconPixmaps(icon, shape, color, size, QIcon::Off);
        return icon;
    });
}

// One icon with two looks: a checkable button shows the second while it is checked. The size
// applies to both.
QIcon NuvoIcons::toggleIcon(
    NuvoIconShape off, const QColor &offColor, NuvoIconShape on, const QColor &onColor, int size)
{
    // The family of its own keeps these keys apart from those of icon(). The order of the values
    // counts, so the same two looks swapped make another entry. A miss paints four pixmaps, two
    // densities for each state.
    return NuvoIconCache::icon("nuvo-toggle",
        { qint64(off), NuvoIconCache::key(offColor), qint64(on), NuvoIconCache::key(onColor), size }, [&] {
            QIcon icon;
            addIconPixmaps(icon, off, offColor, size, QIcon::Off);
            addIconPixmaps(icon, on, onColor, size, QIcon::On);
            return icon;
        });
}
