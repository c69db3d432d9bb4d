/*
 * Derives two lists of share recipients, one from the displayed conversations and one from the
 * visible friends, by watching their source providers and mapping the values. Both pass through
 * mapShareSource, so the mapping lambdas run only when the source holds a usable value. Both look
 * titles up in the same remark table by the trimmed chat user id, so a friend with a remark
 * carries it in either list. The group profiles only enrich the chat list: without them it is
 * still built, from what the conversations themselves hold.
 */
#include "viewmodels/share/share_recipient_providers.h"

#include "api/chat/chat_group_repository_providers.h"
#include "models/chat/chat_group_summary.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

namespace {

constexpr QLatin1StringView kShareActiveStatus("active");

// Loading and failures of the source pass through; a value is mapped.
template<typename S, typename F>
AsyncValue<QList<ChatShareRecipient>> mapShareSource(const AsyncValue<S> &source, F map)
{
    using Result = AsyncValue<QList<ChatShareRecipient>>;
    // Tested first, so a source that is loading while it still holds an error or an older value
    // counts as loading.
    if (source.isLoading())
        return Result::loading();
    if (source.hasError())
        return Result::error(source.error(), source.errorMessage());
    return Result::data(map(source.value()));
}

} // namespace

const Provider<AsyncValue<QList<ChatShareRecipient>>> shareChatRecipientsProvider(
    "shareChatRecipientsProvider", [](Ref &ref) {
        const AsyncValue<ImConversationList> conversations = ref.watch(displayedImConversationsProvider);
        const QHash<QString, QString> remarks = ref.watch(friendConversationRemarksProvider);
        // The group profiles are watched only when the list holds a group; a list of direct chats
        // does not depend on them.
        bool hasGroups = false;
        if (conversations.hasValue()) {
            for (const ImConversation &conversation : conversations.value())
                hasGroups = hasGroups || conversation.key.kind == ImConversationKind::Group;
        }
        QHash<QString, ChatGroupSummary> groups;
        if (hasGroups) {
            const AsyncValue<QHash<QString, ChatGroupSummary>> summaries = ref.watch(chatGroupConversationProfilesProvider);
            // Profiles that are loading or failed do not hold back the list. The map stays empty,
            // and each group then shows the conversation's own title and avatar.
            if (summaries.hasValue() && !summaries.isLoading() && !summaries.hasError())
                groups = summaries.value();
        }
        // The lambda runs before mapShareSource returns, so it can capture the locals by
        // reference.
        return mapShareSource(conversations, [&](const ImConversationList &list) {
            QList<ChatShareRecipient> recipients;
            for (const ImConversation &conversation : list) {
                if (Text::isBlank(conversation.key.targetId))
                    continue;
                ChatShareRecipient recipient;
                recipient.key = conversation.key;
                const QString conversationAvatar = conversation.avatarUrl.value_or(QString());
                if (conversation.key.kind == ImConversationKind::C2c) {
                    // The conversation's title is used only when the table has no entry for the
                    // id. The id is trimmed for this lookup alone; recipient.key keeps it as it
                    // came.
                    recipient.title = remarks.value(conversation.key.targetId.trimmed(), conversation.title);
                    recipient.avatarUrl = conversationAvatar;
                } else {
                    const auto summary = groups.constFind(conversation.key.targetId);
                    if (summary != groups.constEnd()) {
                        recipient.title = Text::isBlank(summary->name) ? conversation.title : summary->name;
                        recipient.avatarUrl = Text::isBlank(summary->avatarUrl) ? conversationAvatar : summary->avatarUrl;
                        // Both statuses must be active for the group id to be set. A group that
                        // fails this stays in the list with groupId at its default, so whoever
                        // uses the recipient has to check it.
                        if (summary->status == kShareActiveStatus && summary->myStatus == kShareActiveStatus)
                            recipient.groupId = summary->id;
                    } else {
                        recipient.title = conversation.title;
                        recipient.avatarUrl = conversationAvatar;
                    }
                }
                recipients.append(recipient);
            }
            return recipients;
        });
    });

const Provider<AsyncValue<QList<ChatShareRecipient>>> shareFriendRecipientsProvider(
    "shareFriendRecipientsProvider", [](Ref &ref) {
        const AsyncValue<CursorPage<FriendSummary>> friends = ref.watch(visibleFriendsProvider);
        const QHash<QString, QString> remarks = ref.watch(friendConversationRemarksProvider);
        return mapShareSource(friends, [&](const CursorPage<FriendSummary> &page) {
            QList<ChatShareRecipient> recipients;
            for (const FriendSummary &friendSummary : page.items) {
                const QString imUserId = friendSummary.imUserId.trimmed();
                // A friend without a chat user id has no conversation to share into and is left
                // out.
                if (imUserId.isEmpty())
                    continue;
                ChatShareRecipient recipient;
                recipient.key = ImConversationKey::c2c(imUserId);
                recipient.title = remarks.value(imUserId, friendSummary.nickname);
                recipient.avatarUrl = friendSummary.avatarUrl;
                recipient.friendUserId = friendSummary.userId;
                // The title may be a remark that hides the nickname, so the nickname is searchable
                // here: with the remark "Boss" and the nickname "Ann", both words find the friend.
                recipient.searchText = friendSummary.nickname + QLatin1Char(' ') + friendSummary.platformId();
                recipients.append(recipient);
            }
            return recipients;
        });
    });
