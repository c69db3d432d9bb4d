/*
 * Registers a group conversation with the capture coordinator, retries when no context comes back,
 * and takes the registration and the group timers down again. prepareCaptureContext() does the
 * work, and armCaptureRetry() calls it again after a growing delay. The loading flag, the
 * registered flag and the retry count in the fields keep preparations from overlapping and the
 * retries bounded.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "providers/provider_container.h"
#include "stores/groups/group_capture_coordinator.h"
#include "utils/clock.h"
#include "viewmodels/messages/group_read_state.h"

#include <utility>

namespace {

// Allows three retries after the first miss; a successful preparation sets the count back to zero.
constexpr int kCaptureRetryLimit = 3;

} // namespace

// With refresh set, a surface that is already registered is prepared and registered anew; without
// it, such a call does nothing.
QCoro::Task<void> ConversationPageState::prepareCaptureContext(bool refresh)
{
    if (m_fields.recovering || groupAccessEnd() || !isGroup())
        co_return;
    const std::shared_ptr<GroupCaptureCoordinator> coordinator = m_captureCoordinator;
    const std::optional<qint64> generation = currentSessionGeneration();
    // An app state that was not reported yet counts as resumed.
    if (!m_attached || !m_routeCurrent || !m_appResumed.value_or(true) || !coordinator || !m_args.chatGroupId
        || *m_args.chatGroupId < 1 || !generation)
        co_return;
    if (m_fields.captureContextLoading || (m_fields.captureRegistered && !refresh))
        co_return;
    // Set before the wait, so a second call meanwhile returns at the check above.
    m_fields.captureContextLoading = true;
    if (m_captureRetryTimer)
        m_captureRetryTimer->stop();

    const QPointer<ConversationPageState> self(this);
    auto preparing = coordinator->prepareContext(*m_args.chatGroupId, m_args.conversation.targetId);
    const std::optional<GroupCaptureContext> context = co_await std::move(preparing);
    if (!self)
        co_return;
    // Cleared before the checks that may drop the result, so a dropped one does not block the next
    // preparation.
    m_fields.captureContextLoading = false;
    if (!m_attached || currentSessionGeneration() != generation)
        co_return;
    if (!context) {
        if (!m_fields.error && m_fields.captureRetryCount < kCaptureRetryLimit)
            armCaptureRetry();
        co_return;
    }
    // Read before the flag is set on the next line, or it would always be false.
    const bool first = !m_fields.captureRegistered;
    m_fields.captureRegistered = true;
    m_fields.captureRetryCount = 0;
    // Removes an earlier registration under the same key, so a refresh replaces it.
    coordinator->unregisterSurface(m_fields.captureSurfaceKey);
    coordinator->registerSurface(*context, m_fields.captureSurfaceKey, [self] {
        return self && self->captureSurfaceVisible();
    });
    if (first || refresh) {
        // Capture notices of the group may have arrived before it was registered: show them now.
        m_fields.captureRehydrationPending = true;
        fireAndForget(rehydrateCaptureMessages());
    }
}

void ConversationPageState::armCaptureRetry()
{
    const int attempt = m_fields.captureRetryCount;
    m_fields.captureRetryCount = attempt + 1;
    if (!m_captureRetryTimer) {
        m_captureRetryTimer = m_clock.createTimer();
        // The page may have changed while the timer ran, so the conditions are checked again when
        // it fires.
        connect(m_captureRetryTimer.get(), &ClockTimer::timeout, this, [this] {
            if (m_attached && !m_fields.error && m_routeCurrent && m_appResumed.value_or(true))
                fireAndForget(prepareCaptureContext(true));
        });
    }
    // 1 s, then 2 s, then 4 s.
    m_captureRetryTimer->start(std::chrono::seconds(1LL << attempt), true);
}

bool ConversationPageState::captureRetryArmed() const
{
    return m_captureRetryTimer && m_captureRetryTimer->isActive();
}

bool ConversationPageState::captureSurfaceVisible() const
{
    return m_attached && !m_fields.loading && !m_fields.error && currentSessionScope().has_value() && m_routeCurrent;
}

void ConversationPageState::captureSurfaceVisibilityChanged()
{
    if (m_captureCoordinator)
        m_captureCoordinator->surfaceVisibilityChanged();
}

// The retry timer exists only once a retry was armed, hence the null check.
void ConversationPageState::stopGroupTimers()
{
    if (m_captureRetryTimer)
        m_captureRetryTimer->stop();
    if (m_muteExpiryTimer)
        m_muteExpiryTimer->stop();
}

// Timers stop first: a retry left armed could register the surface again after it is removed here.
void ConversationPageState::endGroupWork()
{
    stopGroupTimers();
    if (m_captureCoordinator)
        m_captureCoordinator->unregisterSurface(m_fields.captureSurfaceKey);
    m_groupReadState->dispose();
}
