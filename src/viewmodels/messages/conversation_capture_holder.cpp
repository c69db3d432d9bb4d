/*
 * Ties a group page to the capture coordinator and pulls in messages that came before the tie
 * existed. A preparation asks the coordinator for a context, registers the surface under this
 * holder's key and then starts one reload of the newest messages; when no context comes back, a
 * one-shot timer runs the preparation again. The coroutines share flags in the state that keep two
 * of the same kind from overlapping. The coordinator is fetched in start(), so a preparation
 * before that returns without doing anything.
 */
#include "viewmodels/messages/conversation_capture_holder.h"

#include "async/fire_and_forget.h"
#include "providers/provider_container.h"
#include "stores/groups/group_capture_coordinator.h"
#include "stores/groups/group_capture_coordinator_providers.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/messages/conversation_history_holder.h"

#include <QPointer>
#include <QUuid>

#include <utility>

namespace {

// Compared with the count of retries already armed: counts 0, 1 and 2 still arm the timer, and at
// 3 the holder stops trying until the count is reset.
constexpr int kCaptureRetryLimit = 3;

// The random key is made once per holder, so registering and unregistering name the same surface,
// and two pages open on one group do not replace each other.
ConversationCaptureState initialCaptureState()
{
    ConversationCaptureState state;
    state.captureSurfaceKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return state;
}

} // namespace

ConversationCaptureHolder::ConversationCaptureHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(initialCaptureState(), context)
    , m_timeline(timeline)
{
}

// Defined here, where ClockTimer is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
ConversationCaptureHolder::~ConversationCaptureHolder() = default;

void ConversationCaptureHolder::start()
{
    if (m_context.isGroup())
        m_captureCoordinator = m_context.container().read(groupCaptureCoordinatorProvider);
}

void ConversationCaptureHolder::teardown()
{
    stopRetry();
    if (m_captureCoordinator)
        m_captureCoordinator->unregisterSurface(state().captureSurfaceKey);
}

QCoro::Task<void> ConversationCaptureHolder::prepareCaptureContext(bool refresh)
{
    if (m_timeline.loadPhase().recovering || m_context.groupAccessEnd() || !m_context.isGroup())
        co_return;
    // Local copies that outlast the wait below: the shared pointer keeps the coordinator alive,
    // and the generation is compared afterwards to notice a session change.
    const std::shared_ptr<GroupCaptureCoordinator> coordinator = m_captureCoordinator;
    const std::optional<qint64> generation = m_context.currentSessionGeneration();
    const std::optional<qint64> chatGroupId = m_context.args().chatGroupId;
    if (!m_context.isAttached() || !m_context.isRouteCurrent() || !m_context.appResumed() || !coordinator
        || !chatGroupId || *chatGroupId < 1 || !generation)
        co_return;
    // One preparation runs at a time, and a page already registered goes on only when a refresh is
    // asked for.
    if (state().captureContextLoading || (state().captureRegistered && !refresh))
        co_return;
    update([](ConversationCaptureState &f) { f.captureContextLoading = true; });
    if (m_captureRetryTimer)
        m_captureRetryTimer->stop();

    const QPointer<ConversationCaptureHolder> self(this);
    auto preparing = coordinator->prepareContext(*chatGroupId, m_context.conversation().targetId);
    const std::optional<GroupCaptureContext> context = co_await std::move(preparing);
    if (!self)
        co_return;
    // Cleared before the checks that may return early; a flag left set would block later
    // preparations.
    update([](ConversationCaptureState &f) { f.captureContextLoading = false; });
    if (!m_context.isAttached() || m_context.currentSessionGeneration() != generation)
        co_return;
    if (!context) {
        // A failed timeline load arms nothing, and the count is compared before armCaptureRetry
        // raises it.
        if (!m_timeline.loadPhase().failed && state().captureRetryCount < kCaptureRetryLimit)
            armCaptureRetry();
        co_return;
    }
    // Read before the update below sets the flag, otherwise a first registration could not be told
    // from a repeated one.
    const bool first = !state().captureRegistered;
    update([](ConversationCaptureState &f) {
        f.captureRegistered = true;
        f.captureRetryCount = 0;
    });
    const QString surfaceKey = state().captureSurfaceKey;
    // The old entry goes first, so a refresh replaces the registration under the same key.
    coordinator->unregisterSurface(surfaceKey);
    // The coordinator may keep this callback longer than the holder lives; the guarded pointer
    // then makes it answer false.
    coordinator->registerSurface(*context, surfaceKey, [self] { return self && self->captureSurfaceVisible(); });
    if (first || refresh) {
        // Capture notices of the group may have arrived before it was registered: show them now.
        setRehydrationPending(true);
        fireAndForget(rehydrateCaptureMessages());
    }
}

QCoro::Task<void> ConversationCaptureHolder::rehydrateCaptureMessages()
{
    const QPointer<ConversationCaptureHolder> self(this);
    const ConversationLoadPhase load = m_timeline.loadPhase();
    // While the timeline is still loading this returns with the pending flag untouched, so the
    // request is kept for a later call.
    if (m_context.groupAccessEnd() || load.recovering || !state().captureRehydrationPending
        || state().captureRehydrating || load.loading || load.failed)
        co_return;
    const auto generation = m_context.currentSessionGeneration();
    if (!generation)
        co_return;
    // Pending is cleared before the read, not after it, so a request made during the read sets it
    // again and is not lost.
    update([](ConversationCaptureState &f) {
        f.captureRehydrating = true;
        f.captureRehydrationPending = false;
    });
    ConversationHistoryHolder &history = m_timeline;
    try {
        auto reading = history.readLatestMessages(kCaptureReloadSize);
        const QList<ImMessage> latest = co_await std::move(reading);
        // Messages read under an earlier session must not be merged into the list of the present
        // one.
        if (self && m_context.currentSessionGeneration() == generation)
            history.mergeIn(latest);
    } catch (...) {
        // Capture notices come back with the next load; nothing to show for a failed reload.
    }
    if (self)
        update([](ConversationCaptureState &f) { f.captureRehydrating = false; });
}

void ConversationCaptureHolder::armCaptureRetry()
{
    // Taken before the increment, because the delay is derived from the old count: attempt 2
    // stores 3 and waits 1 << 2 = 4 s.
    const int attempt = state().captureRetryCount;
    update([attempt](ConversationCaptureState &f) { f.captureRetryCount = attempt + 1; });
    if (!m_captureRetryTimer) {
        m_captureRetryTimer = m_context.clock().createTimer();
        connect(m_captureRetryTimer.get(), &ClockTimer::timeout, this, [this] {
            // The page may have gone to the background since the timer was armed; such a tick is
            // dropped without arming another.
            if (m_context.isAttached() && !m_timeline.loadPhase().failed && m_context.isRouteCurrent()
                && m_context.appResumed())
                fireAndForget(prepareCaptureContext(true));
        });
    }
    // 1 s, then 2 s, then 4 s.
    m_captureRetryTimer->start(std::chrono::seconds(1LL << attempt), true);
}

bool ConversationCaptureHolder::captureRetryArmed() const
{
    return m_captureRetryTimer && m_captureRetryTimer->isActive();
}

bool ConversationCaptureHolder::captureSurfaceVisible() const
{
    // Visible means more than being on screen: the messages must have loaded and a session must
    // exist.
    const ConversationLoadPhase load = m_timeline.loadPhase();
    return m_context.isAttached() && !load.loading && !load.failed && m_context.currentSessionScope().has_value()
        && m_context.isRouteCurrent();
}

void ConversationCaptureHolder::captureSurfaceVisibilityChanged()
{
    if (m_captureCoordinator)
        m_captureCoordinator->surfaceVisibilityChanged();
}

void ConversationCaptureHolder::setRehydrationPending(bool pending)
{
    if (state().captureRehydrationPending != pending)
        update([pending](ConversationCaptureState &f) { f.captureRehydrationPending = pending; });
}

void ConversationCaptureHolder::resetRetries()
{
    if (state().captureRetryCount != 0)
        update([](ConversationCaptureState &f) { f.captureRetryCount = 0; });
}

void ConversationCaptureHolder::stopRetry()
{
    if (m_captureRetryTimer)
        m_captureRetryTimer->stop();
}
