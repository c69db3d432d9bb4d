/*
 * Runs synchronisation work as a chain of jobs, one after another, each bound to the session
 * context captured when it was requested. A request goes through capture() and enqueue(), then
 * runJob() resets the counters, awaits the job and decides about a retry. Across a co_await the
 * session, the push binding or the object itself may go away, so resumed code tests a QPointer and
 * the context before relying on them. The end of a job also arms the friend timer, whose timeout
 * queues the next friend batch through the same chain. Counters, trigger and manual flag in the
 * shared state describe the job running now.
 */
#include "services/im/im_notification_preference_synchronizer.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_connection_state.h"
#include "platform/session/session_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_notification_preference_diagnostics.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_preference_sync_errors.h"
#include "services/im/im_preference_sync_sources.h"
#include "services/im/im_preference_sync_state.h"
#include "services/im/im_push_binding.h"
#include "stores/messages/conversation_pins.h"
#include "utils/clock.h"

#include <QPointer>
#include <QScopeGuard>

#include <chrono>

namespace {

using SyncReason = ImPreferenceSyncReason;

constexpr std::chrono::seconds kPreferenceFirstRetryDelay { 2 };
constexpr std::chrono::seconds kPreferenceSecondRetryDelay { 10 };
constexpr int kPreferenceMaxRetries = 2;

QCoro::Task<void> preferenceSyncFailedAtOnce(SyncReason reason)
{
    throw ImPreferenceSyncErrors::failure(reason);
    // Never reached, but its presence makes the function a coroutine: the exception is kept in the
    // task and reaches the caller on co_await, instead of flying straight out of syncLatest() or
    // submitConversationPin().
    co_return;
}

// Leaves the pointer null, so a second call does nothing and a new timer can be stored at once.
void dropClockTimer(std::unique_ptr<ClockTimer> &timer)
{
    if (!timer)
        return;
    timer->stop();
    // The timer may be the one whose timeout is being delivered right now.
    timer.release()->deleteLater();
}

} // namespace

ImNotificationPreferenceSynchronizer::ImNotificationPreferenceSynchronizer(Ref ref, QObject *parent)
    : QObject(parent)
    , m_ref(std::move(ref))
    , m_state(std::make_unique<ImPreferenceSyncState>())
{
}

// The timers go through deleteLater() here too, since the object may be destroyed from within a
// timeout and dispose() need not have run before.
ImNotificationPreferenceSynchronizer::~ImNotificationPreferenceSynchronizer()
{
    dropClockTimer(m_state->retryTimer);
    dropClockTimer(m_state->friendTimer);
}

// Not a coroutine itself: the context is captured and the job queued before it returns, so a
// second call made right afterwards already finds the run to join. A call with a different context
// queues its own run behind the old one and becomes the run that later calls join.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::syncLatest(
    ImChatClient &client, ImPreferenceSyncTrigger trigger, std::function<bool()> shouldContinue)
{
    if (m_state->disposed)
        return preferenceSyncFailedAtOnce(SyncReason::ContextChanged);
    ImPreferenceSyncState &s = *m_state;
    const ImPreferenceSyncContext context = capture();
    if (s.running && s.running->context == context) {
        // The running job's combined check reads this same vector, so the added check counts from
        // the job's next checkpoint on.
        s.running->checks->push_back(std::move(shouldContinue));
        record(QStringLiteral("coalesced"), trigger);
        return s.running->outcome.future();
    }

    auto checks = std::make_shared<std::vector<Check>>();
    checks->push_back(std::move(shouldContinue));
    // The sync goes on while any caller still wants it.
    Check combined = [checks]() {
        // An empty check counts as yes, so one caller without a check keeps the sync going.
        // Answers of false and false stop it; false, false and an empty check do not.
        for (const Check &check : *checks) {
            if (!check || check())
                return true;
        }
        return false;
    };
    ImChatClient *chat = &client;
    Job job = [this, context, chat, combined]() { return fullSyncJob(context, chat, combined); };

    const quint64 id = ++s.runIds;
    Completer<void> outcome;
    // Registered before enqueue(), whose coroutine starts at once and may get into the job before
    // the call returns; a request arriving then must find this run.
    s.running = ImPreferenceSyncRun { context, outcome, checks, id };
    outcome.completeFrom(enqueue(context, chat, ImNotificationPreferencePending::kAccountKey, std::move(job), trigger));

    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    // The coroutine takes its data as parameters, which are copied into its frame. Captures would
    // live in the lambda object, which is gone once syncLatest() returns.
    auto forget = [](QPointer<ImNotificationPreferenceSynchronizer> owner, Completer<void> done,
                      quint64 runId) -> QCoro::Task<void> {
        try {
            auto waiting = done.future();
            co_await std::move(waiting);
        } catch (...) {
        }
        // The id guards against clearing a successor. If run 1 ends after run 2 has replaced it in
        // running, the ids differ and run 2 stays registered.
        if (owner && owner->m_state->running && owner->m_state->running->id == runId)
            owner->m_state->running.reset();
    };
    // No error is lost by the empty handler: the caller receives it from outcome.future().
    fireAndForget(forget(self, outcome, id), [](std::exception_ptr) {});
    return outcome.future();
}

QCoro::Task<void> ImNotificationPreferenceSynchronizer::submitConversationPin(
    ImChatClient &client, ImConversationKey key, bool pinned, qint64 version)
{
    if (m_state->disposed)
        return preferenceSyncFailedAtOnce(SyncReason::PinContextChanged);
    const ImPreferenceSyncContext context = capture();
    // Tested before the pin store is touched, so a stale context or an id of nothing but spaces
    // leaves no local change behind.
    if (!owns(context) || key.targetId.trimmed().isEmpty())
        return preferenceSyncFailedAtOnce(SyncReason::PinContextChanged);
    m_ref.read(conversationPinsProvider.notifier())->offer(key, pinned, version);
    ImChatClient *chat = &client;
    // The job carries just the key; value and version have gone to the pin store beforehand.
    // Repeated changes to one conversation share one pending key but queue one job each.
    Job job = [this, context, chat, key]() { return applyPin(context, chat, key, Check {}); };
    return enqueue(
        context, chat, QStringLiteral("pin:") + key.value(), std::move(job), ImPreferenceSyncTrigger::Automatic);
}

// Takes the completer that is current at the time of the call, so a write that installs a new one
// later is not waited for.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::lastSdkWrite() const
{
    return m_state->lastWrite.future();
}

// The flag takes effect through ownsIgnoringRevision() and record(), which test it first. The
// state object itself is kept, because suspended jobs still refer to it.
void ImNotificationPreferenceSynchronizer::dispose()
{
    m_state->disposed = true;
    cancelRetry();
    cancelFriendTimer();
}

bool ImNotificationPreferenceSynchronizer::isDisposed() const
{
    return m_state->disposed;
}

// Returns the current context and clears what has become stale since the previous call. A new
// session identity drops the push preference and all wishes; a switch of chat app drops the wishes
// and the applied values; any changed context, including a mere new binding revision, resets
// retries, applied values and full-sync results. Call it when a request comes in, not to test a
// running job: owns() does that without changing state.
ImPreferenceSyncContext ImNotificationPreferenceSynchronizer::capture()
{
    ImPreferenceSyncState &s = *m_state;
    const SessionIdentity identity = m_ref.read(sessionIdentityProvider);
    if (!s.identity || *s.identity != identity) {
        s.identity = identity;
        s.pushPreference.reset();
        s.desiredGroups.clear();
        s.desiredC2c.clear();
        s.friendPacing.reset();
        cancelRetry();
        s.retries = 0;
        // Forgotten so that the next app id counts as the first one of this session and not as a
        // switch from the previous session's app.
        s.lastSdkAppId.reset();
    }

    const ImPushBinding binding = m_ref.read(imPushBindingProvider);
    // A binding without an app id is not a switch. With ids 7, none, 7 the context carries 7
    // throughout; with 7, then 8, the branch for another app is entered.
    if (binding.sdkAppId && binding.sdkAppId != s.lastSdkAppId) {
        if (s.lastSdkAppId) {
            // Another chat app: nothing it was told is known to hold any more.
            s.desiredGroups.clear();
            s.desiredC2c.clear();
            s.appliedC2c.clear();
            s.friendPacing.reset();
            // Replaces the keys of single conversations by the account marker, so the whole
            // account counts as waiting again.
            m_ref.read(imNotificationPreferencePendingProvider.notifier())
                ->replace(QSet<QString> { ImNotificationPreferencePending::kAccountKey });
        }
        s.lastSdkAppId = binding.sdkAppId;
    }

    const ImPreferenceSyncContext context { binding.sdkAppId ? binding.sdkAppId : s.lastSdkAppId, binding.revision,
        identity };
    // An unchanged context must leave the counters alone. A retry comes back here through
    // syncLatest(); if that set retries to 0, the limit of two would not be reached and a lasting
    // failure would be retried endlessly.
    if (s.lastContext == context)
        return context;
    s.lastContext = context;
    cancelRetry();
    s.retries = 0;
    s.appliedC2c.clear();
    s.friendPacing.restartAttempts();
    s.fullSyncDone = false;
    s.completedVersion.reset();
    s.fullSyncFailed = false;
    cancelFriendTimer();
    return context;
}

// Adds the binding revision to the test, so work begun under an earlier revision is stale even
// when account and app id are the same.
bool ImNotificationPreferenceSynchronizer::owns(const ImPreferenceSyncContext &context) const
{
    return ownsIgnoringRevision(context) && m_ref.read(imPushBindingProvider).revision == context.bindingRevision;
}

// The disposed flag and mounted() come first, because the reads through m_ref below need a mounted
// Ref.
bool ImNotificationPreferenceSynchronizer::ownsIgnoringRevision(const ImPreferenceSyncContext &context) const
{
    if (m_state->disposed || !m_ref.mounted())
        return false;
    if (m_ref.read(sessionIdentityProvider) != context.identity)
        return false;
    const ImPushBinding binding = m_ref.read(imPushBindingProvider);
    // Uses the same fallback as capture(); otherwise a binding that has lost its app id would not
    // match a context built from the remembered one.
    if ((binding.sdkAppId ? binding.sdkAppId : m_state->lastSdkAppId) != context.sdkAppId)
        return false;
    // A raised termination barrier ends ownership even while the session identity is still the
    // same.
    if (m_ref.read(sessionTerminationBarrierProvider))
        return false;
    return m_ref.read(sessionStoreProvider).isAuthenticated();
}

bool ImNotificationPreferenceSynchronizer::foregroundAndConnected() const
{
    return m_ref.read(imNotificationPreferenceForegroundProvider)
        && m_ref.read(imPreferenceSyncConnectionStateProvider) == ImConnectionState::Connected;
}

bool ImNotificationPreferenceSynchronizer::eligible(const ImPreferenceSyncContext &context) const
{
    return owns(context) && foregroundAndConnected();
}

// The checkpoint of the jobs: it returns normally or throws. The context is tested first, so
// ContextChanged wins when the connection is gone as well, and NotConnected means that the context
// still holds but the app is in the background or not connected.
void ImNotificationPreferenceSynchronizer::requireCurrent(
    const ImPreferenceSyncContext &context, const Check &check) const
{
    if (owns(context) && (!check || check())) {
        if (!foregroundAndConnected())
            throw ImPreferenceSyncErrors::failure(SyncReason::NotConnected);
        return;
    }
    throw ImPreferenceSyncErrors::failure(SyncReason::ContextChanged);
}

// Does nothing for a stale context, so a job that ends late cannot put its keys into the pending
// set of the next session.
void ImNotificationPreferenceSynchronizer::markPending(
    const ImPreferenceSyncContext &context, const QString &key, bool pending)
{
    if (!owns(context))
        return;
    m_ref.read(imNotificationPreferencePendingProvider.notifier())->mark(key, pending);
}

// Builds the queue out of completers instead of a list: a call waits for the present tail and
// leaves its own turn as the new tail. With jobs A, B and C, B waits for A's turn and C for B's,
// so they run in call order. No co_await lies between reading and replacing the tail, so two calls
// cannot wait for the same one.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::enqueue(ImPreferenceSyncContext context, ImChatClient *client,
    std::optional<QString> pendingKey, Job job, ImPreferenceSyncTrigger trigger)
{
    // Marked before the wait, so the key shows as pending while the job is still in the queue.
    if (pendingKey)
        markPending(context, *pendingKey, true);
    Completer<void> previous = m_state->queueTail;
    Completer<void> turn;
    m_state->queueTail = turn;
    Completer<void> outcome;
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    auto inTurn = [](QPointer<ImNotificationPreferenceSynchronizer> owner, Completer<void> before, Completer<void> mine,
                      ImPreferenceSyncContext jobContext, ImChatClient *chat, std::optional<QString> key, Job work,
                      ImPreferenceSyncTrigger why) -> QCoro::Task<void> {
        // The next job may start once this one has ended, however it ended: a failed job never blocks the queue.
        const auto release = qScopeGuard([&mine]() { mine.complete(); });
        auto previous = before.future();
        co_await std::move(previous);
        // The owner may have been destroyed during the wait. The guard above still completes this
        // turn, so the jobs behind it end the same way instead of hanging.
        if (!owner)
            throw ImPreferenceSyncErrors::failure(SyncReason::ContextChanged);
        auto running = owner->runJob(std::move(jobContext), chat, std::move(key), std::move(work), why);
        co_await std::move(running);
    };
    // The outcome carries the job's result or exception to the caller, while the turn says no more
    // than that the job is over; that is why a failure does not spread to the next job.
    outcome.completeFrom(inTurn(self, previous, turn, context, client, std::move(pendingKey), std::move(job), trigger));
    return outcome.future();
}

// Surrounds a job with its bookkeeping: counters are reset before it, and a failure marks its key
// pending again and may arm a retry. The caller still receives the original exception at the end.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::runJob(ImPreferenceSyncContext context, ImChatClient *client,
    std::optional<QString> pendingKey, Job job, ImPreferenceSyncTrigger trigger)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    ImPreferenceSyncState &s = *m_state;
    s.trigger = trigger;
    ++s.batch;
    s.attempted = 0;
    s.skipped = 0;
    s.failed = 0;
    // A permission for one write: applyFriend() passes it to admit() and clears it after the first
    // admission.
    s.manual = trigger == ImPreferenceSyncTrigger::Manual;
    record(QStringLiteral("start"));

    std::exception_ptr failure;
    try {
        auto running = job();
        co_await std::move(running);
    } catch (...) {
        // Stored rather than handled here, so that the steps below run after success and failure
        // alike.
        failure = std::current_exception();
    }
    // Once the object is gone, s dangles as well; from here on just the locals may be used.
    if (!self) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (failure) {
        if (pendingKey)
            markPending(context, *pendingKey, true);
        // A deferred friend write is taken up again by the timer from scheduleFriends(), so it
        // must not use up one of the retries of the full sync.
        if (!ImPreferenceSyncErrors::isFriendWriteDeferral(failure))
            scheduleRetry(context, client);
    }
    if (owns(context)) {
        scheduleFriends(context, client);
        // Recorded for a failed job too: the phase marks the end of the job, not its success.
        record(QStringLiteral("complete"));
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Without a trigger, that of the current job is used. The "coalesced" call passes its own, since
// the joining request may have another trigger than the job in progress.
void ImNotificationPreferenceSynchronizer::record(const QString &phase, std::optional<ImPreferenceSyncTrigger> trigger,
    std::optional<qint64> code, std::optional<qint64> retryAfterMs)
{
    const ImPreferenceSyncState &s = *m_state;
    if (s.disposed || !m_ref.mounted())
        return;
    const std::shared_ptr<ImNotificationPreferenceDiagnostics> diagnostics
        = m_ref.read(imNotificationPreferenceDiagnosticsProvider);
    diagnostics->record(ImNotificationPreferenceDiagnosticEvent { phase, trigger.value_or(s.trigger), s.batch,
        s.attempted, s.skipped, s.failed, static_cast<qint64>(s.friendPacing.size()), code, retryAfterMs });
}

// Holds one retry timer at a time. The first failure waits 2 s, the second 10 s, and a third arms
// nothing until capture() sees a changed context and sets the count back.
void ImNotificationPreferenceSynchronizer::scheduleRetry(const ImPreferenceSyncContext &context, ImChatClient *client)
{
    ImPreferenceSyncState &s = *m_state;
    if (!owns(context) || s.retryTimer || s.retries >= kPreferenceMaxRetries || !foregroundAndConnected())
        return;
    ++s.retries;
    const std::chrono::milliseconds delay = s.retries == 1 ? kPreferenceFirstRetryDelay : kPreferenceSecondRetryDelay;
    s.retryTimer = m_ref.read(imNotificationPreferenceClockProvider)->createTimer();
    connect(s.retryTimer.get(), &ClockTimer::timeout, this, [this, context, client]() {
        // Cleared first, because scheduleRetry() refuses to arm while a timer is set and the sync
        // started below may itself need the second retry.
        dropClockTimer(m_state->retryTimer);
        if (!owns(context) || !m_ref.read(imNotificationPreferenceForegroundProvider))
            return;
        fireAndForget(syncLatest(*client, ImPreferenceSyncTrigger::Retry), [](std::exception_ptr) {});
    });
    s.retryTimer->start(delay, true);
}

void ImNotificationPreferenceSynchronizer::cancelRetry()
{
    dropClockTimer(m_state->retryTimer);
}

// The friend write queue: C2C receive options written one friend at a time, paced by ImFriendWritePacing.
// Writing receive options is switched off in this build, so nothing enters the queue; the queue still settles
// the "account" marker.

void ImNotificationPreferenceSynchronizer::settleFriends(const ImPreferenceSyncContext &context)
{
    ImPreferenceSyncState &s = *m_state;
    if (!s.friendPacing.isEmpty())
        return;
    s.friendPacing.settle();
    // The account marker goes when the full sync ended without failure and for the preference
    // version held now. If version 4 was completed and the preference has since moved to 5, the
    // marker stays.
    if (s.fullSyncDone && !s.fullSyncFailed && s.completedVersion && s.pushPreference
        && *s.completedVersion == s.pushPreference->version)
        markPending(context, ImNotificationPreferencePending::kAccountKey, false);
}

// Runs after each job whose context is still owned and replaces the earlier timer, since the job
// may have changed the queue or its due times.
void ImNotificationPreferenceSynchronizer::scheduleFriends(const ImPreferenceSyncContext &context, ImChatClient *client)
{
    ImPreferenceSyncState &s = *m_state;
    s.friendContext = context;
    s.friendClient = client;
    cancelFriendTimer();
    if (!eligible(context))
        return;
    Clock *clock = m_ref.read(imNotificationPreferenceClockProvider);
    const Instant now = clock->now();
    const std::optional<Instant> earliest = s.friendPacing.nextDue(now);
    if (!earliest)
        return;
    // A due time that has already passed gives 0 instead of a negative delay.
    const auto wait = std::max(std::chrono::microseconds(0), *earliest - now);
    s.friendTimer = clock->createTimer();
    connect(s.friendTimer.get(), &ClockTimer::timeout, this, [this]() {
        dropClockTimer(m_state->friendTimer);
        const std::optional<ImPreferenceSyncContext> remembered = m_state->friendContext;
        ImChatClient *chat = m_state->friendClient;
        if (!remembered || !chat || !eligible(*remembered))
            return;
        const ImPreferenceSyncContext batchContext = *remembered;
        Job job = [this, batchContext, chat]() { return friendBatch(batchContext, chat); };
        // Queued without a pending key, because applyFriend() marks each friend's own key.
        fireAndForget(enqueue(batchContext, chat, std::nullopt, std::move(job), ImPreferenceSyncTrigger::Retry),
            [](std::exception_ptr) {});
    });
    s.friendTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(wait), true);
}

void ImNotificationPreferenceSynchronizer::cancelFriendTimer()
{
    dropClockTimer(m_state->friendTimer);
}

QCoro::Task<void> ImNotificationPreferenceSynchronizer::friendBatch(
    ImPreferenceSyncContext context, ImChatClient *client)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    // A copy, since applyFriend() removes entries from the queue while the loop runs.
    const QList<QString> ids = m_state->friendPacing.order();
    for (const QString &id : ids) {
        requireCurrent(context, Check {});
        std::exception_ptr failure;
        try {
            auto applying = applyFriend(context, client, id);
            co_await std::move(applying);
        } catch (...) {
            // A deferral concerns one friend and lets the loop go on to the next; any other
            // failure ends the batch.
            if (!ImPreferenceSyncErrors::isFriendWriteDeferral(std::current_exception()))
                failure = std::current_exception();
        }
        if (!self)
            throw ImPreferenceSyncErrors::failure(SyncReason::ContextChanged);
        if (failure)
            std::rethrow_exception(failure);
        if (m_state->friendPacing.mustPause(m_ref.read(imNotificationPreferenceClockProvider)->now()))
            break;
    }
    settleFriends(context);
}

// Brings one friend's receive option to the desired value. An entry with no wish left, or with the
// wish already applied, leaves the queue without a write; otherwise the write must first be
// admitted. Deferral is reported as an exception, which friendBatch() absorbs.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::applyFriend(
    ImPreferenceSyncContext context, ImChatClient *client, QString id)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    requireCurrent(context, Check {});
    ImPreferenceSyncState &s = *m_state;
    if (!s.desiredC2c.contains(id)) {
        s.friendPacing.remove(id);
        co_return;
    }
    const ImPreferenceSyncValue desired = s.desiredC2c.value(id);
    const QString pendingKey = QStringLiteral("c2c:") + id;
    if (s.appliedC2c.contains(id) && s.appliedC2c.value(id) == desired) {
        ++s.skipped;
        s.friendPacing.remove(id);
        markPending(context, pendingKey, false);
        co_return;
    }
    s.friendPacing.enqueue(id);
    markPending(context, pendingKey, true);
    const Instant now = m_ref.read(imNotificationPreferenceClockProvider)->now();
    if (s.friendPacing.admit(id, now, s.manual) == ImFriendWritePacing::Admission::defer)
        throw ImPreferenceSyncErrors::failure(SyncReason::C2cDeferred);
    s.manual = false;

    const bool notify = !desired.muted;
    auto action = [client, notify, id]() { return client->setC2cNotificationsEnabled(notify, id); };
    std::exception_ptr failure;
    try {
        auto writing = writeSdk(std::move(action));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw ImPreferenceSyncErrors::failure(SyncReason::ContextChanged);

    if (failure) {
        std::optional<qint64> code;
        std::optional<ImFailureKind> kind;
        // Rethrown to read the details of a chat failure; any other exception leaves both values
        // empty and is treated as an ordinary failure.
        try {
            std::rethrow_exception(failure);
        } catch (const ImClientException &chatFailure) {
            code = chatFailure.code();
            kind = chatFailure.kind();
        } catch (...) {
        }
        const bool rateLimited = code == ImFriendWritePacing::kRateLimitCode;
        // Must come before requireCurrent(), which throws when the binding revision has changed;
        // the rate limit would then go unrecorded although account and app are the same.
        if (rateLimited && ownsIgnoringRevision(context))
            recordRateLimit();
        requireCurrent(context, Check {});
        if (rateLimited)
            throw ImPreferenceSyncErrors::failure(SyncReason::C2cDeferred);
        s.friendPacing.recordFailure(id, kind, m_ref.read(imNotificationPreferenceClockProvider)->now());
        throw ImPreferenceSyncErrors::failure(SyncReason::C2cDeferred);
    }

    requireCurrent(context, Check {});
    s.appliedC2c.insert(id, desired);
    s.friendPacing.recordSuccess();
    // The wish may have changed during the write. If a muted value was written and the wish is now
    // unmuted, the entry stays queued and pending so that the new value follows.
    if (s.desiredC2c.value(id) == desired) {
        s.friendPacing.remove(id);
        markPending(context, pendingKey, false);
    }
}

void ImNotificationPreferenceSynchronizer::recordRateLimit()
{
    const std::chrono::seconds block
        = m_state->friendPacing.recordRateLimit(m_ref.read(imNotificationPreferenceClockProvider)->now());
    record(QStringLiteral("rate_limited"), std::nullopt, ImFriendWritePacing::kRateLimitCode,
        std::chrono::duration_cast<std::chrono::milliseconds>(block).count());
}
