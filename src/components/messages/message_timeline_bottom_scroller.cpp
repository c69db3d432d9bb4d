/*
 * Moves a timeline view to its end from zero-delay timers, so the work runs after the current
 * event handler has returned. Opening starts a chain of jumps in which each pass hands its scroll
 * range to the next; other requests share one pending timer through m_scheduled. Both paths test
 * the view again when the timer fires, since it may have been hidden or destroyed meanwhile.
 */
#include "components/messages/message_timeline_bottom_scroller.h"

#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"

#include <QScrollBar>
#include <QTimer>

#include <cstdlib>

MessageTimelineBottomScroller::MessageTimelineBottomScroller(MessageTimelineView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
}

bool MessageTimelineBottomScroller::active() const
{
    return m_view && m_view->isVisible() && (!m_active || m_active());
}

void MessageTimelineBottomScroller::scrollToBottom(bool onOpen)
{
    if (onOpen) {
        jumpAfterLayout(kOpenAttempts, std::nullopt);
        return;
    }
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the early returns, or a hidden view would block later requests.
        m_scheduled = false;
        if (!m_view || !m_view->isVisible() || m_view->timelineModel()->rowCount() == 0)
            return;
        // distanceFromEnd() is whole pixels: any distance at all is more than half a pixel.
        if (std::abs(m_view->distanceFromEnd()) == 0)
            return;
        m_view->scrollToBottom(m_glide && m_glide());
    });
}

void MessageTimelineBottomScroller::jumpAfterLayout(int attempts, std::optional<int> previousExtent)
{
    QTimer::singleShot(0, this, [this, attempts, previousExtent] {
        if (!active() || m_view->timelineModel()->rowCount() == 0)
            return;
        m_view->scrollToBottom(false);
        const int extent = m_view->verticalScrollBar()->maximum();
        // The first pass has no extent to compare. Extents of 900, 1400 and 1401 stop the chain at
        // the third jump.
        if (attempts <= 1 || (previousExtent && std::abs(extent - *previousExtent) <= 1))
            return;
        jumpAfterLayout(attempts - 1, extent);
    });
}
