#include "stores/auth/session_cleanup_registry.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/im/friend_list_cache_providers.h"
#include "api/im/friend_list_cache_store.h"
#include "api/mine/mine_repository.h"
#include "api/mine/mine_repository_providers.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/notification_repository_providers.h"
#include "async/serial_queue.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "services/im/chat_outgoing_copies.h"
#include "services/im/im_connection_providers.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/push/notification_cleanup.h"
#include "services/push/tim_push_cleanup.h"
#include "services/push/tim_push_providers.h"
#include "stores/friends/friend_contact_matches_notifier.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/locally_removed_friends.h"
#include "stores/groups/chat_group_creation_draft_persistence.h"
#include "stores/groups/chat_group_creation_draft_providers.h"
#include "stores/groups/group_override_providers.h"
#include "stores/groups/group_summary_cache.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "stores/home/home_content_cache_providers.h"
#include "stores/home/home_content_cache_store.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "stores/messages/message_sound_preference.h"
#include "stores/mine/notification_preferences_cache_providers.h"
#include "stores/mine/notification_preferences_cache_store.h"
#include "stores/onboarding/onboarding_providers.h"
#include "stores/post/post_draft_providers.h"
#include "stores/post/post_draft_store.h"
#include "viewmodels/creator/creator_homepage_providers.h"
#include "viewmodels/creator/creator_settings_providers.h"
#include "viewmodels/home/home_view_model_providers.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/mine/mine_account_providers.h"
#include "viewmodels/mine/mine_view_model.h"
#include "viewmodels/mine/notification_preferences_providers.h"

#include <memory>

// The one list of what a sign-out clears and invalidates. A feature that keeps per-account data adds its entries
// here: its persisted cache to the sweep, its account-bound providers to the invalidations (in the order listed),
// and the steps it owns (push and notification clean-up, chat disconnect).

namespace {

QCoro::Task<void> clearPageCache(Ref ref, qint64 accountId)
{
    const std::shared_ptr<PrimaryPageCache> cache = ref.read(primaryPageCacheProvider.notifier());
    auto clearing = cache->clearAccount(QString::number(accountId));
    co_await std::move(clearing);
}

QCoro::Task<void> clearFriendListCache(Ref ref, qint64 accountId)
{
    const std::shared_ptr<FriendListCacheStore> cache = ref.read(friendListCacheStoreProvider);
    auto clearing = cache->clearAccount(accountId);
    co_await std::move(clearing);
}

QCoro::Task<void> clearHomeContentCache(Ref ref, qint64 accountId)
{
    const std::shared_ptr<HomeContentCacheStore> cache = ref.read(homeContentCacheStoreProvider);
    auto clearing = cache->clearAccount(QString::number(accountId));
    co_await std::move(clearing);
}

// The account's publishes still waiting for their outcome; its drafts stay on this device.
QCoro::Task<void> clearPendingPublications(Ref ref, qint64 accountId)
{
    const std::shared_ptr<PostDraftStore> drafts = ref.read(postDraftStoreProvider);
    auto clearing = drafts->clearAccountPending(QString::number(accountId));
    co_await std::move(clearing);
}

QCoro::Task<void> clearCurrentUser(Ref ref, qint64 accountId)
{
    QNUserManager *manager = ref.read(qnUserManagerProvider);
    auto clearing = manager->clearUser(QString::number(accountId));
    co_await std::move(clearing);
}

// The composer's scaled picture copies of the account: no draft outlives its session.
QCoro::Task<void> clearOutgoingChatCopies(Ref, qint64 accountId)
{
    ChatOutgoingCopies().clearUser(QString::number(accountId));
    co_return;
}

QCoro::Task<void> clearGroupSummaryCache(Ref ref, qint64 accountId)
{
    const std::shared_ptr<GroupSummaryCache> cache = ref.read(groupSummaryCacheProvider);
    auto clearing = cache->clearAccount(QString::number(accountId));
    co_await std::move(clearing);
}

// Behind the draft saves still queued, so none of them writes the ending account's draft back.
QCoro::Task<void> clearChatGroupCreationDraft(Ref ref, qint64 accountId)
{
    const std::shared_ptr<ChatGroupCreationDraftPersistence> persistence
        = ref.read(chatGroupCreationDraftPersistenceProvider);
    auto removing = ref.read(chatGroupCreationDraftWritesProvider)->enqueue([persistence, accountId]() -> QCoro::Task<void> {
        co_await persistence->clear(accountId);
    });
    co_await std::move(removing);
}

// DELETE "/me/sessions/current" with the session's bearer token; succeeds when the server confirmed (code 0).
QCoro::Task<void> signOutOnServer(Ref ref)
{
    const std::shared_ptr<MineRepository> repository = ref.read(mineRepositoryProvider);
    auto request = repository->logout();
    co_await std::move(request);
}

// Ends the chat identity: the connection logs the chat SDK out after whatever SDK work is queued.
QCoro::Task<void> disconnectChat(Ref ref)
{
    const std::shared_ptr<ImConnectionController> connection = ref.read(imConnectionStateProvider.notifier());
    auto disconnecting = connection->disconnect();
    co_await std::move(disconnecting);
}

// Gives up the chat push binding; a failure of the push client is the step's failure.
QCoro::Task<void> cleanPushBinding(Ref ref)
{
    const std::shared_ptr<TimPushCleanup> cleanup = ref.read(timPushCleanupProvider);
    auto cleaning = cleanup->clean();
    co_await std::move(cleaning);
}

// The platform's notifications of the ending account.
QCoro::Task<void> cleanNotifications(Ref ref)
{
    const std::shared_ptr<NotificationCleanup> cleanup = ref.read(notificationCleanupProvider);
    auto cleaning = cleanup->clean();
    co_await std::move(cleaning);
}

// The like-notification switch of the ending account: the next account never sees it first.
QCoro::Task<void> clearNotificationPreferencesCache(Ref ref, qint64 accountId)
{
    const std::shared_ptr<NotificationPreferencesCacheStore> cache = ref.read(notificationPreferencesCacheStoreProvider);
    auto clearing = cache->clearAccount(accountId);
    co_await std::move(clearing);
}

} // namespace

SessionCleanupRegistry defaultSessionCleanups()
{
    SessionCleanupRegistry registry;
    registry.addAccountClear("primaryPageCache", clearPageCache);
    registry.addAccountClear("currentUser", clearCurrentUser);
    registry.addAccountClear("friendListCache", clearFriendListCache);
    registry.addAccountClear("homeContentCache", clearHomeContentCache);
    registry.addAccountClear("outgoingChatCopies", clearOutgoingChatCopies);
    registry.addAccountClear("postPendingPublications", clearPendingPublications);
    registry.addAccountClear("groupSummaryCache", clearGroupSummaryCache);
    registry.addAccountClear("chatGroupCreationDraft", clearChatGroupCreationDraft);
    registry.addInvalidated(chatGroupCreationDraftProvider);
    registry.addInvalidated(onboardingViewModelProvider);
    registry.addInvalidated(imConversationsProvider);
    registry.addInvalidated(notificationRepositoryProvider);
    registry.addInvalidated(notificationPreferencesRepositoryProvider);
    // Loads again on the same controller: the signed-out key stores the zero summary, so no badge counts on.
    registry.addInvalidated(messageCenterSummaryProvider);
    registry.addInvalidated(friendsProvider);
    registry.addInvalidated(incomingFriendRequestCountProvider);
    registry.addInvalidated(friendContactMatchesProvider);
    // Every home view model, the older keys' included: the next build starts from the next account's cache.
    registry.addInvalidated(homeViewModelProvider);
    registry.addInvalidated(chatGroupConversationProfilesProvider);
    registry.addInvalidated(chatGroupTitleOverridesProvider);
    registry.addInvalidated(chatGroupAvatarOverridesProvider);
    registry.addInvalidated(chatGroupNoticeOverridesProvider);
    registry.addInvalidated(chatGroupConversationProfileOverridesProvider);
    registry.addInvalidated(chatGroupMembershipRefreshProvider);
    registry.addInvalidated(chatGroupMembershipProfileRefreshesProvider);
    // The remarks and removals of the ending account; the sound switch reads the next account's key.
    registry.addInvalidated(friendConversationRemarksProvider);
    registry.addInvalidated(locallyRemovedFriendsProvider);
    registry.addInvalidated(messageSoundPreferenceProvider);
    // The own profile stays loading until the next account signs in; its refresh line starts blank.
    registry.addInvalidated(mineViewModelProvider);
    registry.addInvalidated(mineRefreshStatusProvider);
    registry.addAccountClear("notificationPreferencesCache", clearNotificationPreferencesCache);
    registry.addInvalidated(notificationPreferencesViewModelProvider);
    registry.addInvalidated(postVisibilityViewModelProvider);
    registry.addInvalidated(creatorSettingsViewModelProvider);
    registry.addInvalidated(creatorHomepageViewModelProvider);
    registry.addInvalidated(creatorHomepageSettingsViewModelProvider);
    registry.setServerSignOut(signOutOnServer);
    registry.setPushCleanup(cleanPushBinding);
    registry.setNotificationCleanup(cleanNotifications);
    registry.setChatDisconnect(disconnectChat);
    return registry;
}
