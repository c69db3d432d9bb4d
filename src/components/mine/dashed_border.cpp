/*
 * Stretches one child over the whole widget and paints the dashed outline beneath it; a null child
 * leaves just the outline.
 */
#include "components/mine/dashed_border.h"

#include <QPainter>
#include <QVBoxLayout>

DashedBorder::DashedBorder(QWidget *child, QColor color, qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_painter(color, cornerRadius)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void DashedBorder::setColor(const QColor &color)
{
    const DashedBorderPainter next(color, m_painter.cornerRadius());
    // The comparison must come before the assignment, after which both painters would hold the
    // same colour.
    const bool changed = next.shouldRepaint(m_painter);
    m_painter = next;
    if (changed)
        update();
}

void DashedBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painter.paint(painter, QSizeF(size()));
}
