/*
 * Paints a sheet background with rounded top corners and cuts the widget, child included, to the
 * same outline. Painting and the resize mask both take their shape from topRounded(), so the two
 * edges agree.
 */
#include "components/common/nuvo_sheet_surface.h"

#include "components/common/nuvo_menu_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace {

QPainterPath topRounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    // Square off the bottom corners.
    path.addRect(rect.adjusted(0, radius, 0, 0));
    // The two shapes overlap; winding fill and simplified() merge them into one outline with no
    // hole or inner edges.
    return path.simplified();
}

} // namespace

NuvoSheetSurface::NuvoSheetSurface(QWidget *parent)
    : QWidget(parent)
    , m_background(NuvoMenuStyle::standard().surface)
    , m_radius(NuvoMenuStyle::standard().sheetCornerRadius)
{
    setObjectName(QStringLiteral("nuvo-sheet-surface"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void NuvoSheetSurface::setChild(QWidget *child)
{
    // Deletes the previous child first, so the surface holds one at a time; null just empties it.
    delete m_child.data();
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void NuvoSheetSurface::setBackground(const QColor &background)
{
    m_background = background;
    update();
}

void NuvoSheetSurface::setTopCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

void NuvoSheetSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(topRounded(QRectF(rect()), m_radius), m_background);
}

void NuvoSheetSurface::resizeEvent(QResizeEvent *)
{
    // The children are clipped to the rounded shape too.
    setMask(QRegion(topRounded(QRectF(rect()), m_radius).toFillPolygon().toPolygon()));
}
