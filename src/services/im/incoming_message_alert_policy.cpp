/*
 * Decides whether an incoming message may raise an alert. allowIncomingMessageAlert waits for the
 * quiet hours and the conversation's mute lookup, then incomingMessageAlertAllowedNow judges what
 * the container holds. Group mutes come from a one-item query; friend mutes go through a shared
 * friend list that maps a chat user id to the user id the preference is fetched by. The lookups
 * watch the session identity, so a change of user rebuilds them, and both mute lookups answer
 * muted when nobody is signed in. A good result is kept alive, while a failure or a miss is
 * released so that a later alert can ask again.
 */
#include "services/im/incoming_message_alert_policy.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "async/with_timeout.h"
#include "models/chat/chat_group_summary.h"
#include "models/common/cursor_page.h"
#include "models/im/im_message.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/mine/push_quiet_hours_controller.h"
#include "utils/client_error.h"

#include <chrono>

#include <QSet>

namespace {

constexpr qint64 kAlertSecondsPerDay = 86400;
constexpr qint64 kAlertBeijingOffsetSeconds = 28800;

// Gives the minute of the local day, 0 to 1439, or nothing for a zone it does not handle. For
// 16:00 UTC in Asia/Shanghai, 57600 + 28800 = 86400 seconds wraps to minute 0.
std::optional<qint64> alertMinuteOfDay(Instant now, const QString &zone)
{
    qint64 offset = 0;
    if (zone == QStringLiteral("Asia/Shanghai"))
        offset = kAlertBeijingOffsetSeconds;
    else if (zone != QStringLiteral("UTC") && zone != QStringLiteral("Etc/UTC"))
        return std::nullopt;
    // Integer division rounds toward zero, so negative instants need a step down: -1 microsecond
    // gives 0, then -1 second. In UTC the remainder -1 then becomes 86399, which is minute 1439.
    qint64 seconds = now.micros() / 1000000;
    if (now.micros() % 1000000 < 0)
        --seconds;
    qint64 ofDay = (seconds + offset) % kAlertSecondsPerDay;
    if (ofDay < 0)
        ofDay += kAlertSecondsPerDay;
    return ofDay / 60;
}

// A value still held while the lookup reloads, or after it failed, does not count as an answer.
bool definitelyNotMuted(const AsyncValue<bool> &lookup)
{
    return !lookup.isLoading() && !lookup.hasError() && lookup.hasValue() && !lookup.value();
}

} // namespace

bool isIncomingMessageSoundCandidate(const ImMessage &message)
{
    // An id made of spaces alone counts as missing.
    if (message.isMine || message.conversationKey.targetId.trimmed().isEmpty() || message.id.trimmed().isEmpty())
        return false;
    if (message.visibility != ImMessageVisibility::Normal)
        return false;
    // Without a default case the compiler can warn when a new kind is added and not decided here.
    // A value outside the enum ends at the final false.
    switch (message.kind) {
    case ImMessageKind::Text:
    case ImMessageKind::Image:
    case ImMessageKind::Voice:
    case ImMessageKind::File:
        return true;
    case ImMessageKind::System:
    case ImMessageKind::Unsupported:
        return false;
    }
    return false;
}

bool isMessageSoundQuietTime(const PushPreference &preference, Instant now)
{
    switch (preference.quietMode) {
    case PushQuietMode::Disabled:
        return false;
    case PushQuietMode::AllDay:
        return true;
    case PushQuietMode::Scheduled:
        break;
    }
    // Equal bounds could mean an empty range or a whole day, so they are taken as quiet, just like
    // a missing bound.
    if (!preference.quietStartMinute || !preference.quietEndMinute
        || *preference.quietStartMinute == *preference.quietEndMinute)
        return true;
    const std::optional<qint64> minute = alertMinuteOfDay(now, preference.timezone);
    if (!minute)
        return true;
    const qint64 start = *preference.quietStartMinute;
    const qint64 end = *preference.quietEndMinute;
    // The start minute is quiet and the end minute is not: with 600 to 720, minute 600 is quiet
    // and 720 is free.
    if (start < end)
        return start <= *minute && *minute < end;
    // Here the range crosses midnight. With 1320 to 420, minute 1380 is quiet by the first test
    // and 60 by the second, while 420 is free.
    return *minute >= start || *minute < end;
}

bool incomingMessageAlertAllowedNow(ProviderContainer &container, const ImMessage &message, Instant now)
{
    const std::optional<PushPreference> loaded = loadedPushPreference(container.read(pushQuietHoursProvider));
    if (!loaded)
        return false;
    const PushPreference &preference = *loaded;
    if (isMessageSoundQuietTime(preference, now))
        return false;
    const QString target = message.conversationKey.targetId;
    // With the group switch off, the answer is no before the group's own mute lookup is read.
    if (message.conversationKey.kind == ImConversationKind::Group) {
        if (!preference.groupMessageNotificationsEnabled)
            return false;
        return definitelyNotMuted(container.read(imMessageSoundGroupMutedProvider(target)));
    }
    return definitelyNotMuted(container.read(imMessageSoundFriendMutedProvider(target)));
}

const AsyncProviderFamily<bool, QString> imMessageSoundGroupMutedProvider
    = AsyncProviderFamily<bool, QString>::autoDispose(
        "imMessageSoundGroupMutedProvider", [](Ref ref, QString providerGroupId) -> QCoro::Task<bool> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            if (!identity.hasAuthenticatedUser())
                co_return true;
            // Taken before the request is awaited, so that the provider is not disposed for lack
            // of listeners while the reply is on its way.
            KeepAliveLink keep = ref.keepAlive();
            const std::shared_ptr<ChatGroupRepository> repository = ref.read(chatGroupRepositoryProvider);
            ChatGroupMineQuery query;
            query.limit = 1;
            query.providerGroupId = providerGroupId;
            CursorPage<ChatGroupSummary> page;
            try {
                auto fetching = repository->fetchMine(QStringLiteral("active"), query);
                page = co_await std::move(fetching);
            } catch (...) {
                keep.close();
                throw;
            }
            // The reply is checked against the requested id and both statuses, not just its size.
            // The group's id is trimmed but the key is not, so the key must arrive without
            // surrounding spaces to match.
            if (page.items.size() == 1) {
                const ChatGroupSummary &group = page.items.first();
                if (group.status == QStringLiteral("active") && group.myStatus == QStringLiteral("active")
                    && group.providerGroupId.value_or(QString()).trimmed() == providerGroupId)
                    co_return group.muteNotifications;
            }
            keep.close();
            co_return true;
        });

namespace {

constexpr int kSoundFriendPageMax = 100;

// The whole friend list of the signed-in user, read page by page for the friend mute lookups; every cursor must
// lead on to the end.
QCoro::Task<QList<FriendSummary>> readSoundFriends(
    std::shared_ptr<FriendRepository> repository, std::function<bool()> isCancelled)
{
    QList<FriendSummary> friends;
    std::optional<QString> cursor;
    QSet<QString> seen;
    // A list that ends on page 100 is accepted; if that page still reports more, the next round
    // throws before fetching. Failing is better than a partial list, where a missing friend would
    // look like a stranger.
    for (int pages = 0;; ++pages) {
        if (pages >= kSoundFriendPageMax)
            throw ClientError::chat(ClientError::Kind::State, QStringLiteral("好友身份映射未完整读取"));
        auto fetching = repository->fetchFriends(cursor.value_or(QString()), QString());
        const CursorPage<FriendSummary> page = co_await std::move(fetching);
        // Checked after each page, so a read whose provider was disposed stops once the page in
        // flight arrives.
        if (isCancelled())
            co_return {};
        friends.append(page.items);
        if (!page.hasMore)
            co_return friends;
        // An empty cursor would request the first page again, and a repeated one would loop: after
        // cursors A and B, a second A throws.
        const QString next = page.nextCursor.value_or(QString());
        if (next.isEmpty() || seen.contains(next))
            throw ClientError::chat(ClientError::Kind::State, QStringLiteral("好友身份映射未完整读取"));
        seen.insert(next);
        cursor = next;
    }
}

const AsyncProvider<QList<FriendSummary>> imMessageSoundFriendsProvider
    = AsyncProvider<QList<FriendSummary>>::autoDispose(
        "imMessageSoundFriendsProvider", [](Ref ref) -> QCoro::Task<QList<FriendSummary>> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            if (!identity.hasAuthenticatedUser())
                co_return {};
            // Kept for as long as the session identity stays (a new one rebuilds this value).
            KeepAliveLink keep = ref.keepAlive();
            // The flag is shared because disposal can happen while this coroutine is suspended,
            // and the reader has to see it afterwards.
            auto cancelled = std::make_shared<bool>(false);
            ref.onDispose([cancelled] { *cancelled = true; });
            try {
                auto reading = readSoundFriends(ref.read(friendRepositoryProvider), [cancelled] { return *cancelled; });
                QList<FriendSummary> friends = co_await std::move(reading);
                co_return friends;
            } catch (...) {
                keep.close();
                throw;
            }
        });

} // namespace

const AsyncProviderFamily<bool, QString> imMessageSoundFriendMutedProvider
    = AsyncProviderFamily<bool, QString>::autoDispose(
        "imMessageSoundFriendMutedProvider", [](Ref ref, QString peerImUserId) -> QCoro::Task<bool> {
            StaleChange::reloadOn(ref, kFriendConversationMuteKind, peerImUserId);
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            if (!identity.hasAuthenticatedUser())
                co_return true;
            KeepAliveLink keep = ref.keepAlive();
            auto cancelled = std::make_shared<bool>(false);
            ref.onDispose([cancelled] { *cancelled = true; });
            try {
                auto listing = ref.future(imMessageSoundFriendsProvider);
                const QList<FriendSummary> friends = co_await std::move(listing);
                // The provider may have been disposed during the wait, so this check comes before
                // ref is used for further reads.
                if (*cancelled || !ref.mounted())
                    co_return true;
                // The search does not stop at the first match: two friends with the same chat user
                // id are ambiguous, and the answer is then muted instead of one friend's setting.
                QList<FriendSummary> matches;
                for (const FriendSummary &summary : friends) {
                    if (summary.imUserId.trimmed() == peerImUserId)
                        matches.append(summary);
                }
                if (matches.size() == 1 && matches.first().userId > 0) {
                    auto fetching = ref.read(friendRepositoryProvider)->fetchConversationPreference(matches.first().userId);
                    const FriendConversationPreference preference = co_await std::move(fetching);
                    co_return preference.muteNotifications;
                }
                // Not found (or ambiguous): a list read before the friendship began is read again next time.
                const AsyncValue<QList<FriendSummary>> held = ref.container().read(imMessageSoundFriendsProvider);
                // Drops the shared list only if it is still equal to the one searched above. A
                // different list, or one being reloaded, is left for the next lookup.
                if (held.hasValue() && !held.isLoading() && !held.hasError() && held.value() == friends)
                    ref.container().invalidate(imMessageSoundFriendsProvider);
            } catch (...) {
                keep.close();
                throw;
            }
            keep.close();
            co_return true;
        });

QCoro::Task<bool> allowIncomingMessageAlert(
    ProviderContainer &container, ImMessage message, std::function<Instant()> now)
{
    constexpr std::chrono::milliseconds kAlertPreferenceWait { 3000 };
    // The awaited values are discarded: the waits give the providers time to load, and the final
    // check reads the container itself. The container is held by reference across both waits, so
    // it must outlive this task.
    auto quietHours = withTimeout(container.future(pushQuietHoursProvider), kAlertPreferenceWait);
    (void)co_await std::move(quietHours);
    const QString target = message.conversationKey.targetId;
    auto muted = message.conversationKey.kind == ImConversationKind::Group
        ? withTimeout(container.future(imMessageSoundGroupMutedProvider(target)), kAlertPreferenceWait)
        : withTimeout(container.future(imMessageSoundFriendMutedProvider(target)), kAlertPreferenceWait);
    (void)co_await std::move(muted);
    // The clock is read after the waits, which may take up to 6 seconds together, so an alert that
    // has meanwhile slipped into quiet hours is refused.
    co_return incomingMessageAlertAllowedNow(container, message, now());
}
