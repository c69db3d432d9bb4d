/*
 * Turns drag steps into a row offset between -76 and 0 and animates the row to rest when the drag
 * ends. Three values work together: the owner's open flag, the optional drag offset that overrides
 * it, and the offset drawn now, which follows either one through setShown(). Drag ends and clicks
 * only report to the owner, whose setOpen() call changes the flag.
 */
#include "components/messages/conversation_delete_swipe.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>

ConversationDeleteSwipe::ConversationDeleteSwipe(Callbacks callbacks, QObject *parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(kSettleMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setShown(value.toReal()); });
}

ConversationDeleteSwipe::~ConversationDeleteSwipe() = default;

qreal ConversationDeleteSwipe::offset() const
{
    if (m_dragOffset)
        return *m_dragOffset;
    return m_open ? -kActionWidth : 0;
}

bool ConversationDeleteSwipe::isSettled() const
{
    return !m_dragOffset && m_animation->state() != QAbstractAnimation::Running && m_shown == offset();
}

void ConversationDeleteSwipe::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    // During a drag only the flag changes; the settle after the drag picks it up.
    if (!m_dragOffset)
        settle();
}

void ConversationDeleteSwipe::dragStart()
{
    if (m_deleting)
        return;
    // A settle still running would keep overwriting the offset the drag sets.
    m_animation->stop();
    m_dragOffset = m_open ? -kActionWidth : 0;
    setShown(*m_dragOffset);
}

void ConversationDeleteSwipe::dragUpdate(qreal dx)
{
    if (m_deleting || !m_dragOffset)
        return;
    // dx is the step since the last update, and the sum is clamped each time, so overshoot is not
    // remembered: from -70, a step of -20 gives -76, and +10 then gives -66.
    m_dragOffset = std::clamp(*m_dragOffset + dx, -kActionWidth, qreal(0));
    setShown(*m_dragOffset);
}

void ConversationDeleteSwipe::dragEnd(std::optional<qreal> velocity)
{
    if (m_deleting || !m_dragOffset)
        return;
    // Distance or speed is enough: a drag ending at -28 opens, and so does one ending at -5 with a
    // velocity of -400.
    const bool opening = *m_dragOffset <= -kOpenDistance || (velocity && *velocity < -kFlingVelocity);
    // Cleared before settle(), because offset() would otherwise still return the drag's position
    // as the target.
    m_dragOffset.reset();
    settle();
    // The owner decides, also when nothing changes (a closed row dragged a little is told to close).
    const std::function<void()> decide = opening ? m_callbacks.onOpen : m_callbacks.onClose;
    // The callback is called through a local copy and comes last, so no member is used after it.
    if (decide)
        decide();
}

void ConversationDeleteSwipe::dragCancel()
{
    if (!m_dragOffset)
        return;
    m_dragOffset.reset();
    settle();
}

bool ConversationDeleteSwipe::rowClicked()
{
    if (m_deleting)
        return true;
    if (!m_open)
        return false;
    if (m_callbacks.onClose)
        m_callbacks.onClose();
    return true;
}

QCoro::Task<void> ConversationDeleteSwipe::activateDelete()
{
    if (m_deleting || !m_callbacks.onDelete)
        co_return;
    // Set before the callback runs, so a second click returns early and drags are ignored
    // meanwhile.
    m_deleting = true;
    Q_EMIT changed();
    // The object may be destroyed while the coroutine is suspended; this pointer then turns null
    // and no member is touched.
    const QPointer<ConversationDeleteSwipe> self(this);
    // The copy lives in the coroutine's frame, so a lambda's captures outlast the wait even if
    // this object goes away.
    const auto onDelete = m_callbacks.onDelete;
    auto deleting = onDelete();
    bool removed = false;
    try {
        removed = co_await std::move(deleting);
    } catch (...) {
        removed = false;
    }
    // After a removal the row is expected to go away, so it stays busy.
    if (!self || removed)
        co_return;
    m_deleting = false;
    Q_EMIT changed();
}

void ConversationDeleteSwipe::settle()
{
    const qreal target = offset();
    m_animation->stop();
    if (m_shown == target)
        return;
    // Starts from the drawn offset, so an interrupted settle turns round without a jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(target);
    m_animation->start();
}

void ConversationDeleteSwipe::setShown(qreal offset)
{
    if (m_shown == offset)
        return;
    m_shown = offset;
    Q_EMIT changed();
}
