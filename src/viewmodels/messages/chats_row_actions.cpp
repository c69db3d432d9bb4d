/*
 * Carries out what a row of the chat list is asked to do: open the conversation, open the friend's
 * profile or remove the row; it also opens two fixed pages. Navigation goes through
 * GuardedNavigation, with the work for a row in the perform methods that run as the guarded
 * action. After a wait for data, a QPointer tells whether this object still exists and m_rowShown
 * whether the row is still shown, and only then does it navigate or show a toast. The navigator
 * and toast callbacks may be unset, in which case nothing is pushed or shown.
 */
#include "viewmodels/messages/chats_row_actions.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "models/chat/chat_group_detail.h"
#include "models/im/im_client_exception.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/messages_page_texts.h"

namespace {

// Does not wait for the push, so the guarded action that calls it can finish. The empty handler
// drops a failed push, and without a navigator nothing happens.
void startPush(RouteNavigator *navigator, const QString &location)
{
    if (navigator)
        fireAndForget(navigator->push(location, QVariant()), [](std::exception_ptr) {});
}

// Stands in as the action's task when the object is already gone, since the guarded action has to
// return a task either way.
QCoro::Task<void> chatsActionNothing()
{
    co_return;
}

} // namespace

// rowShown is called without a check for being set, unlike the navigator and toast callbacks, so a
// callable one must be passed.
ChatsRowActions::ChatsRowActions(ProviderContainer &container, RowShown rowShown, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_rowShown(std::move(rowShown))
{
}

RouteNavigator *ChatsRowActions::navigator() const
{
    return m_navigator ? m_navigator() : nullptr;
}

void ChatsRowActions::toast(const QString &message) const
{
    if (m_toast)
        m_toast(message, false);
}

QCoro::Task<void> ChatsRowActions::openConversation(ConversationRowContent row)
{
    const QPointer<ChatsRowActions> self(this);
    // Takes the row with it and reaches this object through the QPointer, so it can still be
    // called after the object is gone and then does nothing.
    auto action = [self, row = std::move(row)]() {
        return self ? self->performOpenConversation(row) : chatsActionNothing();
    };
    auto run = GuardedNavigation::runGuardedNavigation(navigator(), std::move(action));
    co_await std::move(run);
}

QCoro::Task<void> ChatsRowActions::performOpenConversation(ConversationRowContent row)
{
    using ConversationRowRules::firstNonEmpty;
    // Refers into the row parameter, which the coroutine frame keeps, so it stays valid across the
    // wait below.
    const ImConversation &conversation = row.conversation;
    const QString keyValue = conversation.key.value();
    // A one-to-one chat opens without a request: the route is built from the row alone, with the
    // friend's nickname and avatar offered ahead of the conversation's own.
    if (conversation.key.kind == ImConversationKind::C2c) {
        const std::optional<QString> nickname
            = row.friendSummary ? std::optional<QString>(row.friendSummary->nickname) : std::nullopt;
        const std::optional<QString> avatar
            = row.friendSummary ? std::optional<QString>(row.friendSummary->avatarUrl) : std::nullopt;
        startPush(navigator(),
            AppRoutes::c2cConversationPath(conversation.key.targetId, firstNonEmpty(nickname, conversation.title),
                firstNonEmpty(avatar, conversation.avatarUrl)));
        co_return;
    }

    const QPointer<ChatsRowActions> self(this);
    // The trimmed id serves the lookups in local stores; the request and the route take targetId
    // as it stands.
    const QString id = Text::trim(conversation.key.targetId);
    std::optional<ChatGroupSummary> profile;
    // Profiles that have not loaded count as an empty table, so the lookup moves on to the
    // overrides. The result is used only as a second source for the avatar.
    const QHash<QString, ChatGroupSummary> profiles = m_container.read(chatGroupConversationProfilesProvider).valueOr({});
    if (profiles.contains(id))
        profile = profiles.value(id);
    else if (const QHash<QString, ChatGroupSummary> overrides
             = m_container.read(chatGroupConversationProfileOverridesProvider);
             overrides.contains(id))
        profile = overrides.value(id);
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    try {
        auto finding = repository->findActiveByProviderGroupId(conversation.key.targetId);
        const std::optional<ChatGroupDetail> detail = co_await std::move(finding);
        // The user may have left or the row may have gone during the request; opening a page then
        // would come as a surprise. self is tested first because m_rowShown belongs to the object.
        if (!self || !self->m_rowShown(keyValue))
            co_return;
        if (!detail) {
            toast(MessagesPageTexts::kGroupGone);
            co_return;
        }
        m_container.read(chatGroupTitleOverridesProvider.notifier())->cache(*detail);
        // The viewer's remark for the group is offered first, then the name just fetched.
        const QString title = firstNonEmpty(m_container.read(chatGroupConversationRemarksProvider).value(id), detail->name);
        const QString avatar = firstNonEmpty(detail->avatarUrl,
            profile ? std::optional<QString>(profile->avatarUrl) : std::nullopt, conversation.avatarUrl);
        startPush(navigator(),
            AppRoutes::groupConversationPath(conversation.key.targetId, detail->id, title, avatar));
    } catch (const ApiException &failure) {
        // An API failure shows its own message; anything else gets the fixed text below.
        if (self && self->m_rowShown(keyValue))
            self->toast(failure.message());
    } catch (...) {
        if (self && self->m_rowShown(keyValue))
            self->toast(MessagesPageTexts::kGroupOpenFailed);
    }
}

QCoro::Task<void> ChatsRowActions::openUserProfile(ConversationRowContent row)
{
    // A group row has no single user behind it, so it returns before the navigation guard is
    // involved.
    if (row.conversation.key.kind != ImConversationKind::C2c)
        co_return;
    const QPointer<ChatsRowActions> self(this);
    auto action = [self, row = std::move(row)]() {
        return self ? self->performOpenUserProfile(row) : chatsActionNothing();
    };
    auto run = GuardedNavigation::runGuardedNavigation(navigator(), std::move(action));
    co_await std::move(run);
}

QCoro::Task<void> ChatsRowActions::performOpenUserProfile(ConversationRowContent row)
{
    const QPointer<ChatsRowActions> self(this);
    const QString keyValue = row.conversation.key.value();
    const QString peer = Text::trim(row.conversation.key.targetId);
    std::optional<FriendSummary> friendSummary = row.friendSummary;
    bool synchronized = true;
    // Without friend data on the row, the friend list is synchronized first and then searched. A
    // row that already has it skips the wait.
    if (!friendSummary) {
        if (m_toast)
            m_toast(MessagesPageTexts::kUpdatingFriend, true);
        const FriendRelationshipSynchronize synchronize = m_container.read(friendRelationshipSynchronizeProvider);
        auto syncing = synchronize(false);
        const FriendRelationshipSyncResult result = co_await std::move(syncing);
        if (!self)
            co_return;
        synchronized = result.refreshed;
        // After a failed refresh the list is not searched, and the network message below follows.
        if (synchronized) {
            const auto friends = m_container.read(friendsProvider).maybeValue();
            for (const FriendSummary &candidate : friends ? friends->items : QList<FriendSummary> {}) {
                // Both ids are trimmed, so stray spaces on either side do not prevent a match.
                if (Text::trim(candidate.imUserId) == peer) {
                    friendSummary = candidate;
                    break;
                }
            }
        }
    }
    if (!self || !self->m_rowShown(keyValue))
        co_return;
    if (friendSummary && friendSummary->userId > 0) {
        // A creator id of at least 1 leads to the creator page. With userId 12, creatorId 3 opens
        // creator 3, while creatorId 0 or none opens the public profile of user 12.
        const bool creator = friendSummary->creatorId && *friendSummary->creatorId >= 1;
        startPush(navigator(),
            creator ? AppRoutes::creatorDetailPath(*friendSummary->creatorId)
                    : AppRoutes::publicUserProfilePath(friendSummary->userId));
        co_return;
    }
    // Reached without a usable friend. After a failed refresh the network is named; otherwise the
    // peer is either among the terminated ones or simply not in the list yet. A summary whose
    // userId is 0 also ends in one of the last two.
    if (!synchronized)
        toast(MessagesPageTexts::kNetworkFailed);
    else if (m_container.read(c2cTerminatedPeersProvider).contains(peer))
        toast(MessagesPageTexts::kNoLongerFriends);
    else
        toast(MessagesPageTexts::kFriendSyncing);
}

// Returns true once the controller has removed the conversation, whether or not the row is still
// shown. False means that it failed, even when no toast appeared because the row had gone.
QCoro::Task<bool> ChatsRowActions::removeConversation(ConversationRowContent row)
{
    const QPointer<ChatsRowActions> self(this);
    const ImConversationKey key = row.conversation.key;
    const QString keyValue = key.value();
    // Held by shared_ptr in this frame, so the controller lives through the wait even if this
    // object does not.
    const std::shared_ptr<ImConversationsController> controller
        = m_container.read(imConversationsProvider.notifier());
    std::optional<QString> failure;
    try {
        auto removing = controller->removeFromList(key);
        co_await std::move(removing);
    } catch (const ImClientException &error) {
        failure = error.message();
    } catch (...) {
        failure = MessagesPageTexts::kDeleteFailed;
    }
    if (!failure)
        co_return true;
    if (self && self->m_rowShown(keyValue))
        self->toast(*failure);
    co_return false;
}

// Touches no member after the wait, so it needs no check that the object still exists; the same
// goes for openSystemMessages().
QCoro::Task<void> ChatsRowActions::openAnnouncements()
{
    auto push = GuardedNavigation::pushGuarded(navigator(), AppRoutes::officialAnnouncementsPath());
    co_await std::move(push);
}

QCoro::Task<void> ChatsRowActions::openSystemMessages()
{
    auto push = GuardedNavigation::pushGuarded(navigator(), AppRoutes::systemMessagesPath());
    co_await std::move(push);
}
