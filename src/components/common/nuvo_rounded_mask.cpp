/*
 * Cuts a widget to a rounded rectangle with a mask, and provides a coloured box that does this to
 * itself.
 */
#include "components/common/nuvo_rounded_mask.h"

#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>

void applyNuvoRoundedMask(QWidget *widget, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), radius, radius);
    widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

NuvoRoundedBox::NuvoRoundedBox(const QColor &ground, int radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ground);
    setPalette(palette);
}

void NuvoRoundedBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask is a fixed region in pixels, so each new size needs a new one.
    applyNuvoRoundedMask(this, m_radius);
}
