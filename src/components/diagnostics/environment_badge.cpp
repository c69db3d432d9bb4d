/*
 * Draws the environment label and tells a click from a drag. A left press starts the tracking, a
 * move past the platform's drag distance turns it into a drag, and the release reports either
 * tapped or dragEnded. The badge does not move itself; the receiver of dragMoved has to.
 */
#include "components/diagnostics/environment_badge.h"

#include "components/diagnostics/environment_badge_style.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

EnvironmentBadge::EnvironmentBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("environment-badge"));
    setAccessibleName(kLabel);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void EnvironmentBadge::paintEvent(QPaintEvent *)
{
    const EnvironmentBadgeStyle &style = EnvironmentBadgeStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = std::min(style.radius, box.height() / 2);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, style.background);
    QFont font = this->font();
    font.setPixelSize(style.fontPixelSize);
    painter.setFont(font);
    painter.setPen(style.text);
    painter.drawText(box, Qt::AlignCenter, kLabel);
}

void EnvironmentBadge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates, because the badge moves under the pointer during a drag and local ones
    // would shift with it.
    m_pressAt = event->globalPosition().toPoint();
    m_last = *m_pressAt;
    m_dragging = false;
}

void EnvironmentBadge::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    const QPoint at = event->globalPosition().toPoint();
    if (!m_dragging && (at - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // The first report covers the whole way from the press: pressed at 100, 100 with a drag
    // distance of 10, a move to 108, 104 reports 8, 4.
    Q_EMIT dragMoved(QPointF(at - m_last));
    m_last = at;
}

void EnvironmentBadge::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton)
        return;
    const bool dragged = m_dragging;
    // Cleared before the signals, so a slot finds the press finished.
    m_pressAt.reset();
    m_dragging = false;
    if (dragged)
        Q_EMIT dragEnded();
    else
        Q_EMIT tapped();
}

void EnvironmentBadge::keyPressEvent(QKeyEvent *event)
{
    // Escape while dragging abandons the drag without saving.
    if (event->key() == Qt::Key_Escape && m_dragging) {
        // Without a press, later moves and the release report nothing.
        m_pressAt.reset();
        m_dragging = false;
        Q_EMIT dragCancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}
