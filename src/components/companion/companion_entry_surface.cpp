/*
 * Paints a rounded, bordered panel that can also act as a button. Mouse and key handlers keep the
 * hover and press flags and ask for a repaint, and painting derives the fill shade and focus ring
 * from them. A surface that is not clickable passes presses, releases and keys on to QWidget and
 * keeps its plain fill.
 */
#include "components/companion/companion_entry_surface.h"

#include "components/companion/companion_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CompanionEntrySurface::CompanionEntrySurface(QColor color, bool clickable, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_clickable(clickable)
{
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void CompanionEntrySurface::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel border on pixel centres, so it stays sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_color;
    // A press outranks hovering: 106 darkens by about 6 percent, 103 by about 3.
    if (m_clickable && (m_hovered || m_pressed))
        fill = fill.darker(m_pressed ? 106 : 103);
    painter.setPen(QPen(style.surfaceBorder, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, style.surfaceRadius, style.surfaceRadius);
    if (hasFocus() && m_clickable) {
        painter.setPen(QPen(style.icon, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks with the inset, which keeps the ring parallel to the border.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), style.surfaceRadius - 1, style.surfaceRadius - 1);
    }
}

void CompanionEntrySurface::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CompanionEntrySurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        // Letting go outside the surface cancels the click; the pressed look is already cleared by
        // then.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CompanionEntrySurface::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CompanionEntrySurface::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void CompanionEntrySurface::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // A press forgotten here makes a later release go to QWidget without a click.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}
