/*
 * Swaps in the signed-in user's own nickname and avatar when a group member is that user. The
 * provider applies this to the member it is keyed by and watches the current user.
 */
#include "viewmodels/messages/chat_member_profile_provider.h"

#include "managers/qn_user_providers.h"
#include "models/user/qn_user.h"
#include "providers/provider_container.h"

ChatGroupMember chatMemberProfileFor(const ChatGroupMember &member, const std::optional<QNUser> &viewer)
{
    if (!viewer)
        return member;
    bool numeric = false;
    const qint64 viewerId = viewer->id.toLongLong(&numeric);
    // The user id is text and the member id a number. Text that does not parse yields 0, so
    // without the flag an id such as "abc" would match a member whose userId is 0.
    if (!numeric || viewerId != member.userId)
        return member;
    ChatGroupMember corrected = member;
    corrected.nickname = viewer->nickname.value_or(member.nickname);
    // The stored avatar is the group's old copy of the viewer's: never shown, not even as a fallback.
    corrected.avatarUrl = viewer->avatarUrl.value_or(QString());
    return corrected;
}

const ProviderFamily<ChatGroupMember, ChatGroupMember> chatMemberProfileProvider
    = ProviderFamily<ChatGroupMember, ChatGroupMember>::autoDispose(
        "chatMemberProfileProvider", [](Ref &ref, const ChatGroupMember &member) {
            return chatMemberProfileFor(member, ref.watch(qnCurrentUserProvider));
        });
