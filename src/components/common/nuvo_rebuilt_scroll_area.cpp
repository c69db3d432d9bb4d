/*
 * Swaps a scroll area's content for what the builder returns, keeping the scroll position.
 * Requests made while one is queued collapse into a single build.
 */
#include "components/common/nuvo_rebuilt_scroll_area.h"

#include "components/common/nuvo_screen_frame.h"

#include <QMetaObject>
#include <QScrollBar>

NuvoRebuiltScrollArea::NuvoRebuiltScrollArea(Builder builder, QWidget *parent)
    : QScrollArea(parent)
    , m_builder(std::move(builder))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

void NuvoRebuiltScrollArea::scheduleRebuild()
{
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void NuvoRebuiltScrollArea::rebuild()
{
    // Cleared before the builder runs, so a request made during the build queues another one.
    m_queued = false;
    QWidget *content = m_builder ? m_builder() : nullptr;
    if (!content)
        return;
    const int scrolled = verticalScrollBar()->value();
    // setWidget() would delete the old content at once; taking it out first lets deleteLater() do
    // so.
    QWidget *old = takeWidget();
    setWidget(content);
    if (m_through)
        NuvoScreenFrame::showBackgroundThrough(this);
    if (old)
        old->deleteLater();
    // The bar clamps the value when the new content is shorter.
    verticalScrollBar()->setValue(scrolled);
}

void NuvoRebuiltScrollArea::setShowsBackgroundThrough(bool through)
{
    m_through = through;
    viewport()->setAutoFillBackground(!through);
    if (widget())
        widget()->setAutoFillBackground(!through);
}
