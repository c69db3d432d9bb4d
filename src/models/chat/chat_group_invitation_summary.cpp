/*
 * Builds an invitation record from answers that may hold the same value under different keys. For
 * such a field, fromJson lists pointers to the possible values in order of preference, some of
 * them from the nested "group" and "inviter" objects, and a helper picks one.
 */
#include "models/chat/chat_group_invitation_summary.h"

#include "utils/json_read.h"

namespace {

// An absent key arrives as a null pointer. The values belong to the caller and must stay alive
// during the call.
QString invitationText(std::initializer_list<const Json *> candidates, const QString &fallback)
{
    for (const Json *value : candidates) {
        if (value && !value->is_null())
            return JsonRead::textForm(*value);
    }
    return fallback;
}

// The choice is made before parsing: if the chosen value is not a number, later candidates are not
// tried.
qint64 invitationInteger(std::initializer_list<const Json *> candidates)
{
    for (const Json *value : candidates) {
        if (value && !value->is_null())
            return JsonRead::lenientParsedInt(*value);
    }
    return 0;
}

} // namespace

ChatGroupInvitationSummary ChatGroupInvitationSummary::fromJson(const Json &object)
{
    using JsonRead::find;
    // Kept in locals because the pointers found in them must stay valid until the helpers have
    // read them.
    const Json group = JsonRead::lenientObject(object, "group");
    const Json inviter = JsonRead::lenientObject(object, "inviter");
    ChatGroupInvitationSummary invitation;
    invitation.id
        = invitationInteger({ find(object, "id"), find(object, "invitation_id"), find(object, "application_id") });
    invitation.chatGroupId = invitationInteger({ find(object, "chat_group_id"), find(group, "id") });
    invitation.groupName
        = invitationText({ find(object, "chat_group_name"), find(object, "group_name"), find(group, "name") },
            QStringLiteral("群聊邀请"));
    invitation.counterpartNickname = invitationText(
        { find(object, "counterpart_nickname"), find(object, "inviter_nickname"), find(inviter, "nickname") },
        QStringLiteral("CoBo 用户"));
    invitation.counterpartAvatarUrl = invitationText(
        { find(object, "counterpart_avatar_url"), find(object, "inviter_avatar_url"), find(inviter, "avatar_url") },
        {});
    invitation.status
        = invitationText({ find(object, "membership_status"), find(object, "status") }, QStringLiteral("pending"));
    invitation.createdAt = JsonRead::lenientInstant(object, "created_at");
    invitation.inviterUserId = JsonRead::lenientParsedInt(object, "inviter_user_id");
    invitation.inviteeUserId = invitationInteger({ find(object, "invitee_user_id"), find(object, "user_id") });
    const Json *application = find(object, "application_id");
    // Presence alone decides, so an "application_id" of 0 still makes the invitation not legacy.
    invitation.isLegacy = !application || application->is_null();
    return invitation;
}
