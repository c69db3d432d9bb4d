/*
 * Turns screen capture signals into reports for the group conversation on show. Surfaces register
 * with a context and a visibility predicate; monitoring is wanted while one of them is active, and
 * a signal that falls on it becomes an event in a queue that is copied to the journal and reported
 * from its head. An account with a user must be set before surfaces can register. Each account
 * change raises m_generation, and coroutines compare it, and a QPointer to the coordinator, after
 * they were suspended, so work begun for one account does not act on the next.
 */
#include "stores/groups/native_group_capture_coordinator.h"

#include "api/chat/group_capture_repository.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "async/with_timeout.h"
#include "platform/capture/group_capture_persistence.h"
#include "platform/channels/platform_channel_error.h"
#include "stores/groups/group_capture_journal.h"
#include "stores/groups/group_capture_trust_store.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "utils/json_format_error.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto kContextTimeLimit = 3s;
// How far an event's time may lie ahead of the clock before it counts as expired.
constexpr auto kFutureSkew = 120s;
constexpr auto kExposureRepeatGap = 3s;
constexpr int kMaxBackoffExponent = 6;
constexpr qint64 kMaxBackoffSeconds = 60;

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The reasons that mean an alert may never reach the group.
bool warnsOfMissingAlert(const QString &reason)
{
    // The prefix covers failed journal reads and writes, but not "invalid_journal" or
    // "invalid_journal_event", which are announced as drops without a warning.
    return reason.startsWith(QLatin1String("journal_")) || reason.startsWith(QLatin1String("api_rejected_"))
        || reason == QLatin1String("expired") || reason == QLatin1String("queue_overflow");
}

// A client error of the service other than a time-out or too many requests: the report will never be accepted.
std::optional<int> rejectionStatus(const ApiException &error)
{
    const std::optional<int> status = error.statusCode();
    // 403 and 404 are final; 408, 429, 503 and an error without a status return nothing, which
    // makes the flush retry.
    if (status && *status >= 400 && *status <= 499 && *status != 408 && *status != 429)
        return status;
    return std::nullopt;
}

} // namespace

// The parameter is moved into m_deps, so the later initialisers read m_deps. The clock is
// required; without a monitor no signals are subscribed to.
NativeGroupCaptureCoordinator::NativeGroupCaptureCoordinator(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_appResumed(m_deps.appResumed)
    , m_retryTimer(m_deps.clock->createTimer())
{
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, [this] { startFlush(); });
    if (m_deps.monitor) {
        m_signalSubscription = m_deps.monitor->watchSignals().subscribe(
            this, [this](const ScreenCaptureSignal &signal) { handleSignal(signal); });
        // After a watching error the capture state can no longer be relied on, so the running
        // cycle ends and the state becomes unknown.
        m_errorSubscription
            = m_deps.monitor->watchErrors().subscribe(this, [this](const QString &) { interruptObservation(); });
    }
}

NativeGroupCaptureCoordinator::~NativeGroupCaptureCoordinator()
{
    dispose();
}

bool NativeGroupCaptureCoordinator::hasUser() const
{
    return m_account && m_account->hasAuthenticatedUser();
}

QString NativeGroupCaptureCoordinator::userId() const
{
    return m_account ? m_account->userId.value_or(QString()) : QString();
}

Instant NativeGroupCaptureCoordinator::now() const
{
    return m_deps.clock->now();
}

bool NativeGroupCaptureCoordinator::isExpired(const GroupCaptureEvent &event) const
{
    const Instant current = now();
    // With a lifetime of 300 s, an event seen exactly 300 s ago is kept and one seen 301 s ago is
    // not. One dated 121 s ahead is refused too, since its age could not be judged.
    return current - event.observedAt > std::chrono::seconds(m_queueTtlSeconds)
        || event.observedAt - current > kFutureSkew;
}

bool NativeGroupCaptureCoordinator::retryScheduled() const
{
    return m_retryTimer->isActive();
}

// --- Surfaces -------------------------------------------------------------------------------------------------

const NativeGroupCaptureCoordinator::Surface *NativeGroupCaptureCoordinator::activeSurface() const
{
    if (!m_activeSurfaceKey)
        return nullptr;
    const auto found = m_surfaces.constFind(*m_activeSurfaceKey);
    return found == m_surfaces.constEnd() ? nullptr : &*found;
}

void NativeGroupCaptureCoordinator::recomputeActiveSurface()
{
    std::optional<QString> chosen;
    if (m_appResumed) {
        // Walks from the latest registration back, so of two visible conversations the one
        // registered last wins. While the app is paused none is chosen.
        for (auto key = m_surfaceOrder.crbegin(); key != m_surfaceOrder.crend(); ++key) {
            const Surface &surface = m_surfaces[*key];
            if (surface.isVisible && surface.isVisible()) {
                chosen = *key;
                break;
            }
        }
    }
    // An unchanged choice keeps its visibleSince, which therefore marks the start of the present
    // stretch on show and not the last check.
    if (chosen == m_activeSurfaceKey)
        return;
    m_activeSurfaceKey = chosen;
    if (chosen)
        m_surfaces[*chosen].visibleSince = now();
}

void NativeGroupCaptureCoordinator::registerSurface(
    const GroupCaptureContext &context, const QString &key, std::function<bool()> isVisible)
{
    if (m_disposed || !context.enabled || !context.usable() || !hasUser())
        return;
    // Registering a known key again replaces its context and predicate but keeps its place in the
    // order.
    if (!m_surfaces.contains(key))
        m_surfaceOrder.append(key);
    m_surfaces.insert(key, Surface { context, std::move(isVisible), now() });
    surfaceVisibilityChanged();
}

void NativeGroupCaptureCoordinator::unregisterSurface(const QString &key)
{
    if (!m_surfaces.remove(key))
        return;
    m_surfaceOrder.removeOne(key);
    // Reset at once, so that the same key registered again counts as a new choice and gets a fresh
    // start time.
    if (m_activeSurfaceKey == key)
        m_activeSurfaceKey.reset();
    // A screen unregisters while it is torn down, at shutdown while the providers' container is going away: the
    // other surfaces' predicates read the session, so they are asked on the next event turn, after the caller.
    if (m_leaveStepQueued)
        return;
    // Several surfaces leaving in the same event turn share one queued step.
    m_leaveStepQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_leaveStepQueued = false;
            surfaceVisibilityChanged();
        },
        Qt::QueuedConnection);
}

void NativeGroupCaptureCoordinator::surfaceVisibilityChanged()
{
    if (m_disposed)
        return;
    // Has to come before the step, because the monitoring switch decides by the active surface.
    recomputeActiveSurface();
    fireAndForget(visibilityStep());
}

QCoro::Task<void> NativeGroupCaptureCoordinator::visibilityStep()
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    co_await monitoringSync();
    if (!self || m_disposed)
        co_return;
    // Screens may have come or gone while the switch was awaited, so the choice is made anew.
    recomputeActiveSurface();
    if (!activeSurface())
        co_return;
    // With a capture known to be running, a group that has just come on show is recorded under the
    // running cycle; otherwise the host is asked for its state.
    if (!m_activeSignal || m_captureState != ScreenCaptureState::Active)
        co_await refreshState();
    else
        recordExposure(*m_activeSignal, now());
}

// --- Monitoring and signals -----------------------------------------------------------------------------------

QCoro::Task<void> NativeGroupCaptureCoordinator::monitoringSync()
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    try {
        auto job = [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->runMonitoringSync();
        };
        // The chain runs one switch at a time, so a slow "on" cannot overtake a later "off".
        co_await m_monitoringChain.enqueue(std::move(job));
    } catch (...) {
        // The chain went with its owner; a failed switch was handled inside.
    }
}

QCoro::Task<void> NativeGroupCaptureCoordinator::runMonitoringSync()
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    // Decided when the job runs, not when it was queued: a surface that opened and closed in the
    // meantime causes no switch, and of several queued jobs the later ones find nothing to do.
    const bool wanted = !m_disposed && hasUser() && activeSurface() != nullptr;
    if (wanted == m_monitoringApplied || !m_deps.monitor)
        co_return;
    // The local owner keeps the monitor alive during the call even if the coordinator is destroyed
    // meanwhile.
    const std::shared_ptr<ScreenCaptureMonitor> monitor = m_deps.monitor;
    bool switched = true;
    try {
        co_await monitor->setMonitoringEnabled(wanted);
    } catch (const PlatformChannelError &error) {
        // A host that does not implement the switch counts as switched.
        switched = error.kind() == PlatformChannelError::Kind::missingHandler;
    } catch (...) {
        switched = false;
    }
    if (!self)
        co_return;
    // A failed switch leaves the old value in place, so the next sync tries again.
    if (switched)
        m_monitoringApplied = wanted;
    // Nothing is being observed now, so a state seen earlier must not be used for new exposures.
    if ((!switched || !wanted) && !m_disposed)
        interruptObservation();
}

QCoro::Task<void> NativeGroupCaptureCoordinator::refreshState()
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    const qint64 generation = m_generation;
    if (!m_deps.monitor)
        co_return;
    const std::shared_ptr<ScreenCaptureMonitor> monitor = m_deps.monitor;
    std::optional<ScreenCaptureSignal> current;
    bool failed = false;
    try {
        current = co_await monitor->getState();
    } catch (...) {
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    if (failed) {
        interruptObservation();
        co_return;
    }
    // The answer was asked for under another account or before the app was paused, so it is
    // discarded.
    if (m_generation != generation || !m_appResumed)
        co_return;
    // No state at all means the host cannot tell, which is kept apart from a failed query, where
    // the state becomes unknown.
    if (!current)
        setCaptureState(ScreenCaptureState::Unsupported);
    else
        handleSignal(*current, true);
}

void NativeGroupCaptureCoordinator::handleSignal(const ScreenCaptureSignal &signal, bool isSnapshot)
{
    if (m_disposed || !m_appResumed || !hasUser())
        return;
    // A live signal is handled once per platform and sequence number. Snapshots skip this check
    // and rely on the sequence comparison further down.
    if (!isSnapshot) {
        const QString key = signal.platform + QLatin1Char(':') + QString::number(signal.nativeSequence);
        if (m_seenSignals.contains(key))
            return;
        m_seenSignals.insert(key);
        m_seenSignalOrder.append(key);
        // The order list gives up its oldest key together with the set, which bounds both.
        if (m_seenSignalOrder.size() > kMaxSeenSignals)
            m_seenSignals.remove(m_seenSignalOrder.takeFirst());
    }
    if (signal.isScreenshot) {
        const Surface *surface = activeSurface();
        // A screenshot taken before the group came on show belongs to whatever was there earlier,
        // so it is dropped and not reported to this group.
        if (surface && signal.observedAt >= surface->visibleSince)
            fireAndForget(enqueue(surface->context, signal, QStringLiteral("screenshot"), signal.observedAt, std::nullopt));
        else
            drop(QStringLiteral("no_current_group_at_observation"));
        return;
    }
    // After state 7, a late 6 or a repeated 7 is ignored and 8 is taken. Screenshots have returned
    // by now and do not move this number.
    if (signal.nativeSequence <= m_lastStateSequence)
        return;
    m_lastStateSequence = signal.nativeSequence;
    setCaptureState(signal.state);
    if (signal.state == ScreenCaptureState::Active) {
        m_activeSignal = signal;
        // Repeated active signals keep the id, so all exposures of one uninterrupted capture carry
        // the same cycle.
        if (!m_cycleId)
            m_cycleId = newUuid();
        // A snapshot tells that capture is running at this moment, so its exposure is dated now
        // and not by the signal.
        recordExposure(signal, isSnapshot ? now() : signal.observedAt);
        return;
    }
    // Only a real end forgets the exposure times, so a new capture is recorded at once. After an
    // unknown state they stay, and the repeat gap still holds.
    if (signal.state == ScreenCaptureState::Inactive) {
        m_exposureTimes.clear();
        m_exposureOrder.clear();
    }
    m_activeSignal.reset();
    m_cycleId.reset();
    m_cycleExposures.clear();
}

void NativeGroupCaptureCoordinator::recordExposure(const ScreenCaptureSignal &signal, Instant time)
{
    const Surface *surface = activeSurface();
    if (!surface)
        return;
    const QString key = surface->context.exposureKey();
    // A group is recorded once per cycle, however often its conversation is left and opened again.
    if (m_cycleExposures.contains(key))
        return;
    const Instant current = now();
    // Guards against a cycle that breaks off and starts again: with the last exposure at 10 s, one
    // at 12 s is skipped and one at 13 s recorded. The skipped one is not marked in the cycle, so
    // a later check can still record it.
    if (const auto last = m_exposureTimes.constFind(key);
        last != m_exposureTimes.constEnd() && current - *last < kExposureRepeatGap)
        return;
    m_cycleExposures.insert(key);
    if (!m_exposureTimes.contains(key))
        m_exposureOrder.append(key);
    m_exposureTimes.insert(key, current);
    if (m_exposureOrder.size() > kMaxExposureTimes)
        m_exposureTimes.remove(m_exposureOrder.takeFirst());
    const QString type = signal.captureKind == QLatin1String("recording") ? QStringLiteral("recording_visible")
                                                                          : QStringLiteral("capture_visible");
    // If capture was observed at 12:00:00 and the group came on show at 12:00:05, the exposure is
    // dated 12:00:05.
    fireAndForget(enqueue(surface->context, signal, type, std::max(time, surface->visibleSince), m_cycleId));
}

// Leaves m_exposureTimes alone, so an interruption does not lift the repeat gap.
void NativeGroupCaptureCoordinator::interruptObservation()
{
    setCaptureState(ScreenCaptureState::Unknown);
    m_activeSignal.reset();
    m_cycleId.reset();
    m_cycleExposures.clear();
}

void NativeGroupCaptureCoordinator::setCaptureState(ScreenCaptureState state)
{
    if (m_captureState == state)
        return;
    m_captureState = state;
    Q_EMIT captureStateChanged(state);
}

void NativeGroupCaptureCoordinator::setDeliveryWarning(std::optional<QString> warning)
{
    if (m_deliveryWarning == warning)
        return;
    m_deliveryWarning = std::move(warning);
    Q_EMIT deliveryWarningChanged();
}

void NativeGroupCaptureCoordinator::drop(const QString &reason)
{
    if (m_disposed)
        return;
    // The warning stays up until the account changes; later successful reports do not take it
    // back.
    if (warnsOfMissingAlert(reason))
        setDeliveryWarning(QStringLiteral("部分截录屏提醒未能上报，可能无法在群内展示。"));
    Q_EMIT dropped(reason);
}

void NativeGroupCaptureCoordinator::lowerLimits(qint64 queueTtlSeconds, qint64 queueMaxEvents)
{
    // Limits only go down within one account: from 300 s, an offer of 900 is clamped to 600 and
    // leaves 300, an offer of 120 gives 120, and 0 becomes 1. The strictest group thus rules the
    // shared queue.
    m_queueTtlSeconds = std::min(m_queueTtlSeconds, std::clamp<qint64>(queueTtlSeconds, 1, 600));
    m_queueMaxEvents = std::min(m_queueMaxEvents, std::clamp<qint64>(queueMaxEvents, 1, 100));
}

// --- Contexts ---------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<GroupCaptureContext>> NativeGroupCaptureCoordinator::prepareContext(
    qint64 chatGroupId, QString providerGroupId)
{
    if (m_disposed || !hasUser() || !m_deps.repository)
        co_return std::nullopt;
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    const qint64 generation = m_generation;
    const std::shared_ptr<GroupCaptureRepository> repository = m_deps.repository;
    std::optional<GroupCaptureContext> context;
    try {
        // A time-out and a failed request both end as no context, so opening a conversation waits
        // at most this long.
        context = co_await withTimeout(repository->fetchContext(chatGroupId), kContextTimeLimit,
            QStringLiteral("capture context"));
    } catch (...) {
        co_return std::nullopt;
    }
    // The answer must name the very group and provider id asked for, and the account must be
    // unchanged, before anything of it is remembered.
    if (!self || m_disposed || m_generation != generation || !context->usable() || context->chatGroupId != chatGroupId
        || context->providerGroupId != providerGroupId)
        co_return std::nullopt;
    // Whether alerts are enabled does not matter here: a disabled group's notices can still be believed.
    if (m_deps.trustStore)
        m_deps.trustStore->remember(*context);
    lowerLimits(context->queueTtlSeconds, context->queueMaxEvents);
    co_return context;
}

// --- Queue and reports ------------------------------------------------------------------------------------------

QCoro::Task<void> NativeGroupCaptureCoordinator::waitForRestore()
{
    if (!m_restore)
        co_return;
    // Copied because an account change may replace m_restore while this waits.
    const SharedTask<void> restore = *m_restore;
    try {
        co_await restore.wait();
    } catch (...) {
        // A restore reports its own failure.
    }
}

QCoro::Task<void> NativeGroupCaptureCoordinator::enqueue(
    GroupCaptureContext context, ScreenCaptureSignal signal, QString type, Instant time, std::optional<QString> cycleId)
{
    // The arguments are taken by value since this coroutine outlives its caller, and the event is
    // completed before the first suspension, when a surface may vanish.
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    const qint64 generation = m_generation;
    GroupCaptureEvent event;
    // Given once and kept through retries and the journal, so the event can be recognised when it
    // is restored or removed.
    event.clientEventId = newUuid();
    event.chatGroupId = context.chatGroupId;
    event.expectedMembershipId = context.membershipId;
    event.expectedImGroupBindingId = context.imGroupBindingId;
    event.eventType = type;
    event.observedAt = time;
    event.platform = signal.platform;
    event.detector = signal.detector;
    event.surface = QStringLiteral("group_chat");
    event.captureCycleId = std::move(cycleId);
    // Restored events enter the queue first, so older ones are reported before this one.
    co_await waitForRestore();
    if (!self || m_disposed || m_generation != generation)
        co_return;
    if (isExpired(event)) {
        drop(QStringLiteral("expired"));
        co_return;
    }
    // Runs backwards so that a removal does not shift the entries still to be looked at.
    for (qsizetype i = m_queue.size() - 1; i >= 0; --i) {
        if (isExpired(m_queue.at(i))) {
            m_queue.removeAt(i);
            drop(QStringLiteral("expired"));
        }
    }
    // Makes room for one: with a limit of 100 and 100 queued, the oldest goes. A limit lowered
    // since may take several.
    while (!m_queue.isEmpty() && m_queue.size() >= m_queueMaxEvents) {
        m_queue.removeFirst();
        drop(QStringLiteral("queue_overflow"));
    }
    m_queue.append(event);
    // Saved before the flush starts, so that the event is already in the journal while its report
    // is under way.
    co_await saveJournal(generation);
    if (self)
        startFlush();
}

void NativeGroupCaptureCoordinator::removeEvent(const QString &clientEventId)
{
    // Removes by id, since the queue may have changed while the report was awaited and the first
    // entry need not be the same.
    m_queue.removeIf([&clientEventId](const GroupCaptureEvent &event) { return event.clientEventId == clientEventId; });
}

void NativeGroupCaptureCoordinator::startFlush()
{
    fireAndForget(flush());
}

QCoro::Task<void> NativeGroupCaptureCoordinator::flush()
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    co_await waitForRestore();
    // Checked after the wait, with no suspension before the flag is set, so two flushes cannot
    // both get through.
    if (!self || m_flushing || m_disposed || !m_appResumed || !hasUser())
        co_return;
    m_flushing = true;
    const qint64 generation = m_generation;
    // This flush takes the place of the pending retry.
    m_retryTimer->stop();
    // Tests self first; once the coordinator is gone its members must not be read.
    const auto current = [&] { return self && !m_disposed && m_generation == generation; };

    while (current() && !m_queue.isEmpty() && m_appResumed) {
        // A copy, because the queue may be cleared or changed during the report.
        const GroupCaptureEvent event = m_queue.first();
        if (isExpired(event)) {
            removeEvent(event.clientEventId);
            drop(QStringLiteral("expired"));
            co_await saveJournal(generation);
            continue;
        }
        const CancelTokenPtr token = CancelToken::create();
        // Kept as a member so that an account change or the disposal can cancel the request.
        m_inFlight = token;
        const std::shared_ptr<GroupCaptureRepository> repository = m_deps.repository;
        bool accepted = false;
        std::optional<int> rejected;
        try {
            co_await repository->report(event, token);
            accepted = true;
        } catch (const ApiException &error) {
            rejected = rejectionStatus(error);
        } catch (...) {
        }
        if (!self)
            co_return;
        // An account change may have emptied this already, so only this flush's own token is
        // cleared.
        if (m_inFlight == token)
            m_inFlight.reset();
        if (!current())
            break;
        if (accepted) {
            removeEvent(event.clientEventId);
            // One accepted report brings the back-off back to 1 s.
            m_retryAttempt = 0;
            co_await saveJournal(generation);
            continue;
        }
        if (rejected) {
            // A refused event is removed, or it would block the ones queued behind it for good.
            removeEvent(event.clientEventId);
            drop(QStringLiteral("api_rejected_") + QString::number(*rejected));
            co_await saveJournal(generation);
            continue;
        }
        // The event stays at the head and the loop ends, so the order is kept while waiting.
        scheduleRetry();
        break;
    }
    if (!self)
        co_return;
    m_flushing = false;
    // A flush asked for by the new account returned early because this one was still running, so
    // its events are started from here.
    if (!m_disposed && m_generation != generation && !m_queue.isEmpty())
        startFlush();
}

void NativeGroupCaptureCoordinator::scheduleRetry()
{
    // No timer while the app is paused; resuming starts a flush itself.
    if (!m_appResumed)
        return;
    // 1, 2, 4 … 32 s, then 60 s for every later failure.
    const qint64 seconds
        = std::min<qint64>(kMaxBackoffSeconds, qint64(1) << std::min(m_retryAttempt, kMaxBackoffExponent));
    ++m_retryAttempt;
    m_retryTimer->start(std::chrono::seconds(seconds), true);
}

// --- Journal ----------------------------------------------------------------------------------------------------

QCoro::Task<void> NativeGroupCaptureCoordinator::saveJournal(qint64 generation)
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    try {
        auto job = [self, generation]() -> QCoro::Task<void> {
            if (self)
                co_await self->writeJournal(generation);
        };
        // Writes share one chain with the restore, so they reach the host in order and do not
        // overwrite a journal that is still being read.
        co_await m_journalChain.enqueue(std::move(job));
    } catch (...) {
        // The chain went with its owner.
    }
}

QCoro::Task<void> NativeGroupCaptureCoordinator::writeJournal(qint64 generation)
{
    // Checked when the job's turn comes: a save queued for an earlier account must not write the
    // present queue.
    if (m_disposed || m_generation != generation || !m_deps.persistence)
        co_return;
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    const std::shared_ptr<GroupCapturePersistence> persistence = m_deps.persistence;
    bool failed = false;
    try {
        // The queue is read at this point, so a delayed save stores the newest contents, and an
        // emptied queue removes the journal.
        if (m_queue.isEmpty())
            co_await persistence->clear();
        else
            co_await persistence->write(
                GroupCaptureJournal::encode(userId(), m_queueTtlSeconds, m_queueMaxEvents, m_queue));
    } catch (...) {
        failed = true;
    }
    if (self && failed)
        drop(QStringLiteral("journal_write_failed"));
}

QCoro::Task<void> NativeGroupCaptureCoordinator::restoreThenFlush(qint64 generation, bool firstAccount)
{
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    bool failed = false;
    try {
        auto job = [self, generation, firstAccount]() -> QCoro::Task<void> {
            if (self)
                co_await self->restoreJournal(generation, firstAccount);
        };
        co_await m_journalChain.enqueue(std::move(job));
    } catch (...) {
        // What the restore does not handle itself ends here, such as a failed clearing; the flush
        // still follows.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        drop(QStringLiteral("journal_unavailable"));
    // Not awaited: the flush waits for this restore itself.
    QMetaObject::invokeMethod(this, [this] { startFlush(); }, Qt::QueuedConnection);
}

QCoro::Task<void> NativeGroupCaptureCoordinator::restoreJournal(qint64 generation, bool firstAccount)
{
    if (m_disposed || m_generation != generation || !m_deps.persistence)
        co_return;
    const QPointer<NativeGroupCaptureCoordinator> self(this);
    const std::shared_ptr<GroupCapturePersistence> persistence = m_deps.persistence;
    // Only the account signed in when the process started gets its journal back; any later account discards it.
    if (!firstAccount || !hasUser()) {
        co_await persistence->clear();
        co_return;
    }
    const QString account = userId();
    bool clearJournal = false;
    try {
        const std::optional<QString> text = co_await persistence->read();
        // Nothing stored, or the account changed during the read: the queue is left alone, and the
        // next account's own restore deals with the journal.
        if (!self || m_disposed || m_generation != generation || !text)
            co_return;
        const GroupCaptureJournal::Content content = GroupCaptureJournal::decode(*text, account);
        // A journal of another account is cleared, and its limits are not taken over.
        if (content.verdict == GroupCaptureJournal::Verdict::Foreign) {
            clearJournal = true;
        } else {
            // Lowered before the entries are checked, so their expiry is judged by the journal's
            // limits too.
            lowerLimits(content.queueTtlSeconds, content.queueMaxEvents);
            if (content.verdict == GroupCaptureJournal::Verdict::InvalidEvents) {
                clearJournal = true;
                drop(QStringLiteral("invalid_journal"));
            }
            for (const Json &entry : content.entries) {
                GroupCaptureEvent event;
                try {
                    event = GroupCaptureEvent::fromJournal(entry);
                } catch (const JsonFormatError &) {
                    // One unreadable entry costs only itself; the rest are still restored.
                    drop(QStringLiteral("invalid_journal_event"));
                    continue;
                }
                const bool duplicate = std::any_of(m_queue.cbegin(), m_queue.cend(),
                    [&event](const GroupCaptureEvent &queued) { return queued.clientEventId == event.clientEventId; });
                // The id decides what is a duplicate, so an event listed twice is queued and
                // reported once.
                if (isExpired(event) || duplicate)
                    drop(QStringLiteral("expired_or_duplicate"));
                else
                    m_queue.append(event);
            }
        }
    } catch (...) {
        // The failure may have come after the coordinator was destroyed, so nothing of it is
        // touched before this check.
        if (!self)
            co_return;
        drop(QStringLiteral("journal_restore_failed"));
        clearJournal = true;
    }
    if (clearJournal)
        co_await persistence->clear();
}

// --- Account and lifecycle --------------------------------------------------------------------------------------

QCoro::Task<void> NativeGroupCaptureCoordinator::setAccount(SessionIdentity identity)
{
    // The same identity again changes nothing and waits for the restore already begun, so repeated
    // calls do not empty the queue.
    if (m_disposed || m_account == identity)
        return waitForRestore();
    // True for the first identity set, even one without a user; a sign-in after that no longer
    // gets the journal back.
    const bool firstAccount = !m_account.has_value();
    m_account = identity;
    // Raised before anything is cleared, so suspended work of the old account finds itself
    // outdated when it resumes.
    ++m_generation;
    // The member is emptied before the cancellation, so code that runs because of it finds no
    // request in flight.
    if (m_inFlight)
        std::exchange(m_inFlight, {})->cancel(QStringLiteral("capture_account_changed"));
    m_retryTimer->stop();
    m_queue.clear();
    // Surfaces are forgotten with the account, so open conversations have to register again.
    m_surfaces.clear();
    m_surfaceOrder.clear();
    m_seenSignals.clear();
    m_seenSignalOrder.clear();
    m_exposureTimes.clear();
    m_exposureOrder.clear();
    m_activeSurfaceKey.reset();
    // Lets a first state numbered 0 through, since only greater numbers are taken.
    m_lastStateSequence = -1;
    // Back to the defaults, because lowerLimits cannot raise what the previous account's groups
    // lowered.
    m_queueTtlSeconds = GroupCaptureContext::kDefaultQueueTtlSeconds;
    m_queueMaxEvents = GroupCaptureContext::kDefaultQueueMaxEvents;
    setDeliveryWarning(std::nullopt);
    interruptObservation();
    fireAndForget(monitoringSync());
    m_retryAttempt = 0;
    // The task begins running here, but its flush is queued for a later event turn and so finds
    // m_restore set.
    m_restore.emplace(restoreThenFlush(m_generation, firstAccount));
    return waitForRestore();
}

void NativeGroupCaptureCoordinator::setAppResumed(bool resumed)
{
    if (m_disposed)
        return;
    // Set before the surfaces are looked at, because the choice of the active one depends on it.
    m_appResumed = resumed;
    if (resumed) {
        surfaceVisibilityChanged();
        startFlush();
        return;
    }
    // A report under way is not cancelled; the flush ends after it, since its loop also checks
    // m_appResumed.
    m_retryTimer->stop();
    interruptObservation();
    // Clears the active surface, so after resuming it gets a new visibleSince and nothing captured
    // in between is put down to it.
    recomputeActiveSurface();
    fireAndForget(monitoringSync());
}

void NativeGroupCaptureCoordinator::dispose()
{
    if (m_disposed)
        return;
    // Comes first, because the sync reads it and then wants monitoring off whatever is visible. It
    // also makes the destructor's call harmless after an explicit one.
    m_disposed = true;
    fireAndForget(monitoringSync());
    if (m_inFlight)
        std::exchange(m_inFlight, {})->cancel(QStringLiteral("capture_disposed"));
    m_retryTimer->stop();
    m_signalSubscription.disconnect();
    m_errorSubscription.disconnect();
}
