// The friend write queue of ImNotificationPreferenceSynchronizer: C2C receive options written one friend at a
// time, at least a second apart, with back-off after a rate limit. Writing receive options is switched off in
// this build, so nothing enters the queue; the queue still settles the "account" marker.

#include "services/im/im_notification_preference_synchronizer.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_preference_sync_exception.h"
#include "services/im/im_preference_sync_sources.h"
#include "services/im/im_preference_sync_state.h"
#include "utils/clock.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {

using FriendReason = ImPreferenceSyncException::Reason;

// Counts failed writes of one friend, whereas the strikes below count rate limits across all
// friends.
constexpr int kFriendMaxAttempts = 3;
constexpr int kFriendMaxStrikes = 3;
constexpr qint64 kFriendRateLimitCode = 22006;
constexpr std::chrono::seconds kFriendWriteSpacing { 1 };
constexpr std::chrono::seconds kFriendFirstBackoff { 2 };
constexpr std::chrono::seconds kFriendLaterBackoff { 10 };
constexpr std::chrono::seconds kFriendFirstBlock { 30 };
constexpr std::chrono::seconds kFriendLaterBlock { 60 };

const QString kFriendPendingPrefix = QStringLiteral("c2c:");

bool isFriendDeferral(const ImPreferenceSyncException &failure)
{
    return failure.reason() == FriendReason::C2cDeferred;
}

// The timeout handler in scheduleFriends() drops the timer whose signal is being delivered, so it
// is deleted later and not on the spot.
void stopFriendClockTimer(std::unique_ptr<ClockTimer> &timer)
{
    if (!timer)
        return;
    timer->stop();
    timer.release()->deleteLater();
}

} // namespace

// Has an effect once the queue is empty. Strikes are forgiven here and not after a single good
// write: success sets rateLimitRecovering, a further rate limit clears it, and the count returns
// to 0 if the flag is still set when the queue has run out.
void ImNotificationPreferenceSynchronizer::settleFriends(const ImPreferenceSyncContext &context)
{
    ImPreferenceSyncState &s = *m_state;
    if (!s.friendQueue.isEmpty())
        return;
    if (s.rateLimitRecovering) {
        s.rateLimitStrikes = 0;
        s.rateLimitedUntil.reset();
        s.rateLimitRecovering = false;
    }
    // The version must match as well, because a push preference that arrived after the sync has
    // not been carried out yet.
    if (s.fullSyncDone && !s.fullSyncFailed && s.completedVersion && s.pushPreference
        && *s.completedVersion == s.pushPreference->version)
        markPending(context, ImNotificationPreferencePending::kAccountKey, false);
}

// Arms one timer for the friend that can be written soonest. Context and client are stored rather
// than captured, and the timeout tests them again before it queues a batch.
void ImNotificationPreferenceSynchronizer::scheduleFriends(const ImPreferenceSyncContext &context, ImChatClient *client)
{
    ImPreferenceSyncState &s = *m_state;
    s.friendContext = context;
    s.friendClient = client;
    cancelFriendTimer();
    if (!eligible(context) || s.rateLimitStrikes >= kFriendMaxStrikes)
        return;
    Clock *clock = m_ref.read(imNotificationPreferenceClockProvider);
    const Instant now = clock->now();
    std::optional<Instant> earliest;
    for (const QString &id : s.friendQueue.order) {
        const ImPreferenceSyncFriendRetry &retry = s.friendQueue.values.value(id);
        // A friend with three failed attempts stays in the queue but asks for no timer. As the
        // queue is then not empty, settleFriends() leaves the account marker in place.
        if (retry.attempts > kFriendMaxAttempts - 1)
            continue;
        // A friend is due at the latest of its own back-off, the write spacing and the rate-limit
        // block. At 100 s, with a back-off until 102 s, spacing until 101 s and a block until 130
        // s, it is due at 130 s.
        Instant due = retry.nextAttemptAt.value_or(now);
        if (s.nextFriendWriteAt)
            due = std::max(due, *s.nextFriendWriteAt);
        if (s.rateLimitedUntil)
            due = std::max(due, *s.rateLimitedUntil);
        if (!earliest || due < *earliest)
            earliest = due;
    }
    if (!earliest)
        return;
    const auto wait = std::max(std::chrono::microseconds(0), *earliest - now);
    s.friendTimer = clock->createTimer();
    connect(s.friendTimer.get(), &ClockTimer::timeout, this, [this]() {
        stopFriendClockTimer(m_state->friendTimer);
        const std::optional<ImPreferenceSyncContext> remembered = m_state->friendContext;
        ImChatClient *chat = m_state->friendClient;
        if (!remembered || !chat || !eligible(*remembered))
            return;
        const ImPreferenceSyncContext batchContext = *remembered;
        Job job = [this, batchContext, chat]() { return friendBatch(batchContext, chat); };
        fireAndForget(enqueue(batchContext, chat, std::nullopt, std::move(job), ImPreferenceSyncTrigger::Retry),
            [](std::exception_ptr) {});
    });
    s.friendTimer->start(std::chrono::duration_cast<std::chrono::milliseconds>(wait), true);
}

void ImNotificationPreferenceSynchronizer::cancelFriendTimer()
{
    stopFriendClockTimer(m_state->friendTimer);
}

QCoro::Task<void> ImNotificationPreferenceSynchronizer::friendBatch(
    ImPreferenceSyncContext context, ImChatClient *client)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    // Copied because applyFriend() takes entries out of the queue during the loop.
    const QList<QString> ids = m_state->friendQueue.order;
    for (const QString &id : ids) {
        requireCurrent(context, Check {});
        std::exception_ptr failure;
        try {
            auto applying = applyFriend(context, client, id);
            co_await std::move(applying);
        } catch (const ImPreferenceSyncException &deferral) {
            // A deferred friend does not hold up those behind it.
            if (!isFriendDeferral(deferral))
                failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            throw ImPreferenceSyncException(FriendReason::ContextChanged);
        if (failure)
            std::rethrow_exception(failure);
        const Instant now = m_ref.read(imNotificationPreferenceClockProvider)->now();
        const ImPreferenceSyncState &s = *m_state;
        // A write moves nextFriendWriteAt one second ahead of its start. If it began at 10.0 s and
        // ended at 10.2 s, the batch stops and the rest waits for the timer; if it ended at 11.3
        // s, the loop goes on. Friends dropped without a write do not cause a pause.
        if ((s.nextFriendWriteAt && *s.nextFriendWriteAt > now) || (s.rateLimitedUntil && *s.rateLimitedUntil > now)
            || s.rateLimitStrikes >= kFriendMaxStrikes)
            break;
    }
    settleFriends(context);
}

// Decides for one friend whether a write is needed and permitted, sends it and books the result.
// Not permitted and failed writes both end in C2cDeferred, with the entry left in the queue for a
// later batch.
QCoro::Task<void> ImNotificationPreferenceSynchronizer::applyFriend(
    ImPreferenceSyncContext context, ImChatClient *client, QString id)
{
    QPointer<ImNotificationPreferenceSynchronizer> self(this);
    requireCurrent(context, Check {});
    ImPreferenceSyncState &s = *m_state;
    if (!s.desiredC2c.contains(id)) {
        s.friendQueue.remove(id);
        co_return;
    }
    const ImPreferenceSyncValue desired = s.desiredC2c.value(id);
    const QString pendingKey = kFriendPendingPrefix + id;
    if (s.appliedC2c.contains(id) && s.appliedC2c.value(id) == desired) {
        ++s.skipped;
        s.friendQueue.remove(id);
        markPending(context, pendingKey, false);
        co_return;
    }
    ImPreferenceSyncFriendRetry &queued = s.friendQueue[id];
    markPending(context, pendingKey, true);
    Clock *clock = m_ref.read(imNotificationPreferenceClockProvider);
    const Instant now = clock->now();
    // The friend's own back-off holds for a manual sync too; the manual flag lifts just the strike
    // and attempt limits below.
    if (queued.nextAttemptAt && *queued.nextAttemptAt > now)
        throw ImPreferenceSyncException(FriendReason::C2cDeferred);
    if (!s.manual && (s.rateLimitStrikes >= kFriendMaxStrikes || queued.attempts >= kFriendMaxAttempts))
        throw ImPreferenceSyncException(FriendReason::C2cDeferred);
    // Used up by the first write that gets through, so the friends after it face the usual limits.
    s.manual = false;
    // Set before the write is sent, so the spacing counts from its start and applies to failed
    // writes as well.
    s.nextFriendWriteAt = now + kFriendWriteSpacing;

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
        throw ImPreferenceSyncException(FriendReason::ContextChanged);

    if (failure) {
        std::optional<qint64> code;
        std::optional<ImFailureKind> kind;
        try {
            std::rethrow_exception(failure);
        } catch (const ImClientException &chatFailure) {
            code = chatFailure.code();
            kind = chatFailure.kind();
        } catch (...) {
        }
        const bool rateLimited = code == kFriendRateLimitCode;
        // Recorded before requireCurrent() can throw for a changed binding revision; the block
        // concerns the same account and app and must outlast that change.
        if (rateLimited && ownsIgnoringRevision(context))
            recordRateLimit();
        requireCurrent(context, Check {});
        if (rateLimited)
            throw ImPreferenceSyncException(FriendReason::C2cDeferred);
        // The entry may have been replaced meanwhile; look it up again.
        ImPreferenceSyncFriendRetry &retry = s.friendQueue[id];
        // These kinds use up all attempts at once, so scheduleFriends() arms no timer for the
        // friend.
        if (kind == ImFailureKind::Configuration || kind == ImFailureKind::AccountRejected
            || kind == ImFailureKind::CredentialExpired) {
            retry.attempts = kFriendMaxAttempts;
        } else {
            // The first failure waits 2 s, the second 10 s. The third also sets 10 s, but with
            // three attempts the friend no longer gets a timer. The clock is read again because
            // the write itself took time.
            ++retry.attempts;
            const Instant later = m_ref.read(imNotificationPreferenceClockProvider)->now();
            retry.nextAttemptAt = later + (retry.attempts == 1 ? kFriendFirstBackoff : kFriendLaterBackoff);
        }
        throw ImPreferenceSyncException(FriendReason::C2cDeferred);
    }

    // If the context changed during the write, the value is not booked as applied, even though the
    // write succeeded.
    requireCurrent(context, Check {});
    s.appliedC2c.insert(id, desired);
    if (s.rateLimitStrikes > 0)
        s.rateLimitRecovering = true;
    // Compares with the wish as it stands now; if it changed during the write, the entry stays
    // queued for the newer value.
    if (s.desiredC2c.value(id) == desired) {
        s.friendQueue.remove(id);
        markPending(context, pendingKey, false);
    }
}

// The first strike blocks for 30 s, the second and later ones for 60 s, and the count stops at 3,
// where scheduleFriends() arms no more timers. The length is reported in milliseconds, so 30 s is
// recorded as 30000.
void ImNotificationPreferenceSynchronizer::recordRateLimit()
{
    ImPreferenceSyncState &s = *m_state;
    s.rateLimitStrikes = std::min(s.rateLimitStrikes + 1, kFriendMaxStrikes);
    s.rateLimitRecovering = false;
    const std::chrono::seconds block = s.rateLimitStrikes == 1 ? kFriendFirstBlock : kFriendLaterBlock;
    s.rateLimitedUntil = m_ref.read(imNotificationPreferenceClockProvider)->now() + block;
    record(QStringLiteral("rate_limited"), std::nullopt, kFriendRateLimitCode,
        std::chrono::duration_cast<std::chrono::milliseconds>(block).count());
}
