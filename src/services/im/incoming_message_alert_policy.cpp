#include "services/im/incoming_message_alert_policy.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/im/conversation_preference_repository.h"
#include "api/im/conversation_preference_repository_providers.h"
#include "api/im/conversation_preference_snapshot.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "models/chat/chat_group_summary.h"
#include "models/common/cursor_page.h"
#include "models/im/im_message.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/mine/push_quiet_hours_providers.h"

namespace {

constexpr qint64 kAlertSecondsPerDay = 86400;
constexpr qint64 kAlertBeijingOffsetSeconds = 28800;
constexpr int kAlertPreferenceMaxPages = 1000;

std::optional<qint64> alertMinuteOfDay(Instant now, const QString &zone)
{
    qint64 offset = 0;
    if (zone == QStringLiteral("Asia/Shanghai"))
        offset = kAlertBeijingOffsetSeconds;
    else if (zone != QStringLiteral("UTC") && zone != QStringLiteral("Etc/UTC"))
        return std::nullopt;
    qint64 seconds = now.micros() / 1000000;
    if (now.micros() % 1000000 < 0)
        --seconds;
    qint64 ofDay = (seconds + offset) % kAlertSecondsPerDay;
    if (ofDay < 0)
        ofDay += kAlertSecondsPerDay;
    return ofDay / 60;
}

bool definitelyNotMuted(const AsyncValue<bool> &lookup)
{
    return !lookup.isLoading() && !lookup.hasError() && lookup.hasValue() && !lookup.value();
}

} // namespace

bool isIncomingMessageSoundCandidate(const ImMessage &message)
{
    if (message.isMine || message.conversationKey.targetId.trimmed().isEmpty() || message.id.trimmed().isEmpty())
        return false;
    if (message.visibility != ImMessageVisibility::Normal)
        return false;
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
    if (!preference.quietStartMinute || !preference.quietEndMinute
        || *preference.quietStartMinute == *preference.quietEndMinute)
        return true;
    const std::optional<qint64> minute = alertMinuteOfDay(now, preference.timezone);
    if (!minute)
        return true;
    const qint64 start = *preference.quietStartMinute;
    const qint64 end = *preference.quietEndMinute;
    if (start < end)
        return start <= *minute && *minute < end;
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
            if (page.items.size() == 1) {
                const ChatGroupSummary &group = page.items.first();
                if (group.status == QStringLiteral("active") && group.myStatus == QStringLiteral("active")
                    && group.providerGroupId.value_or(QString()).trimmed() == providerGroupId)
                    co_return group.muteNotifications;
            }
            keep.close();
            co_return true;
        });

const AsyncProviderFamily<bool, QString> imMessageSoundFriendMutedProvider
    = AsyncProviderFamily<bool, QString>::autoDispose(
        "imMessageSoundFriendMutedProvider", [](Ref ref, QString peerImUserId) -> QCoro::Task<bool> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            if (!identity.hasAuthenticatedUser())
                co_return true;
            KeepAliveLink keep = ref.keepAlive();
            const std::shared_ptr<ConversationPreferenceRepository> repository
                = ref.read(conversationPreferenceRepositoryProvider);
            QList<ConversationPreferenceSnapshot> matches;
            try {
                std::optional<QString> cursor;
                for (int pages = 1;; ++pages) {
                    auto fetching = repository->fetch(cursor, ConversationPreferenceType::c2c);
                    const CursorPage<ConversationPreferenceSnapshot> page = co_await std::move(fetching);
                    if (!ref.mounted())
                        co_return true;
                    for (const ConversationPreferenceSnapshot &snapshot : page.items) {
                        if (snapshot.providerId.value_or(QString()).trimmed() == peerImUserId)
                            matches.append(snapshot);
                    }
                    if (!page.hasMore || !page.nextCursor)
                        break;
                    if (pages >= kAlertPreferenceMaxPages)
                        throw std::runtime_error("conversation preference paging exceeded its page limit");
                    cursor = page.nextCursor;
                }
            } catch (...) {
                keep.close();
                throw;
            }
            if (matches.size() == 1)
                co_return matches.first().muteNotifications;
            keep.close();
            co_return true;
        });
