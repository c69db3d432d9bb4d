/*
 * Paints a landscape of sky, sun and three hills, with either towers or a path in front. The
 * static paintScene does all the drawing from its arguments, so the widget only keeps the flag,
 * repaints when it changes and passes its own rectangle. Positions are fractions of that
 * rectangle, and later shapes cover earlier ones, so the drawing order matters.
 */
#include "components/companion/companion_service_landscape.h"

#include "components/companion/companion_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

CompanionServiceLandscape::CompanionServiceLandscape(bool defaultService, QWidget *parent)
    : QWidget(parent)
    , m_defaultService(defaultService)
{
    // Mouse events pass through to whatever lies beneath, so the scene does not swallow clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompanionServiceLandscape::setDefaultService(bool defaultService)
{
    if (m_defaultService == defaultService)
        return;
    m_defaultService = defaultService;
    update();
}

void CompanionServiceLandscape::paintScene(QPainter &painter, const QRectF &rect, bool defaultService)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const qreal w = rect.width();
    const qreal h = rect.height();
    // Adds the rectangle's origin, so the scene can be painted anywhere on a shared painter; save
    // and restore keep that painter's pen, brush and hints unchanged.
    const auto at = [&rect](qreal x, qreal y) { return QPointF(rect.left() + x, rect.top() + y); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QLinearGradient sky(rect.topLeft(), rect.bottomRight());
    sky.setColorAt(0, style.skyTop);
    sky.setColorAt(1, style.skyBottom);
    painter.fillRect(rect, sky);

    painter.setBrush(style.sun);
    // Both radii come from the height, which keeps the sun round at any width: in 200 by 100 it
    // sits at (156, 24) with radius 14.
    painter.drawEllipse(at(0.78 * w, 0.24 * h), 0.14 * h, 0.14 * h);

    for (int k = 0; k < 3; ++k) {
        // Baselines go down from back to front, 60, 72 and 84 for a height of 100. Each hill is
        // closed along the bottom edge, and k also picks its colour, so style.hills needs three
        // entries.
        const qreal y = (0.6 + 0.12 * k) * h;
        QPainterPath hill(at(0, y));
        hill.quadTo(at(0.28 * w, y - 0.25 * h), at(0.55 * w, y));
        hill.quadTo(at(0.8 * w, y + 0.1 * h), at(w, y - 0.12 * h));
        hill.lineTo(at(w, h));
        hill.lineTo(at(0, h));
        hill.closeSubpath();
        painter.setBrush(style.hills[k]);
        painter.drawPath(hill);
    }

    if (defaultService) {
        const qreal ground = 0.76 * h;
        const qreal towerWidth = 0.13 * h;
        // Sizes and spacing follow the height, so the group keeps its shape on wide rectangles.
        // For a height of 100 the ground is at 76; the middle wall starts at 38 with its roof tip
        // at 26, the outer walls at 52 with tips at 40.
        for (int j = -1; j <= 1; ++j) {
            const qreal centre = 0.48 * w + j * 0.16 * h;
            const qreal height = j == 0 ? 0.38 * h : 0.24 * h;
            const qreal top = ground - height;
            painter.setBrush(style.tower);
            painter.drawRect(QRectF(at(centre - towerWidth / 2, top), QSizeF(towerWidth, height)));
            QPainterPath roof(at(centre - 0.1 * h, top));
            roof.lineTo(at(centre + 0.1 * h, top));
            roof.lineTo(at(centre, top - 0.12 * h));
            roof.closeSubpath();
            painter.setBrush(style.roof);
            painter.drawPath(roof);
        }
    } else {
        QPainterPath path(at(0.48 * w, h));
        path.quadTo(at(0.8 * w, 0.73 * h), at(0.53 * w, 0.64 * h));
        QPen stroke(style.path, 0.08 * h);
        stroke.setCapStyle(Qt::RoundCap);
        painter.setPen(stroke);
        // The last hill's brush is still set and would fill the area under the curve.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

void CompanionServiceLandscape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintScene(painter, QRectF(rect()), m_defaultService);
}
