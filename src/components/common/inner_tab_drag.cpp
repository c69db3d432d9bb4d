/*
 * Recognises a horizontal mouse drag from a press and its release, fed in one event at a time. The
 * press position is the only state kept between calls; other events return an empty step.
 */
#include "components/common/inner_tab_drag.h"

#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

InnerTabDrag::InnerTabDrag(const QWidget *page, const QWidget *area)
    : m_page(page)
    , m_area(area)
{
}

bool InnerTabDrag::isInArea(const QObject *object) const
{
    for (const QObject *at = object; at; at = at->parent()) {
        if (at == m_area)
            return true;
    }
    return false;
}

InnerTabDrag::Step InnerTabDrag::feed(QObject *watched, QEvent *event)
{
    Step step;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return step;
    if (!m_page->isVisible() || !watched->isWidgetType() || !isInArea(watched))
        return step;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return step;
    // Global coordinates, because press and release may arrive at different widgets.
    step.at = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        step.pressed = true;
        // Read before the new position overwrites the old one.
        step.firstPress = !m_pressAt;
        m_pressAt = step.at;
        return step;
    }
    if (!m_pressAt)
        return step;
    const int dx = step.at.x() - m_pressAt->x();
    const int dy = step.at.y() - m_pressAt->y();
    // Any such release ends the drag, even one too short to count.
    m_pressAt.reset();
    // dx = -80 with dy = 30 is a left swipe; dx = -80 with dy = 90 is none.
    if (std::abs(dx) >= kDistance && std::abs(dx) > std::abs(dy))
        step.swipe = dx < 0 ? PrimaryTabSwipeDirection::left : PrimaryTabSwipeDirection::right;
    return step;
}
