/*
 * Builds the entries of group lists from answers whose key names vary, and decides whether the
 * viewer may ask to join. The group's state and the viewer's membership are stored as separate
 * strings, and canRequestJoin needs both, together with the policy and the member count.
 */
#include "models/chat/chat_group_summary.h"

#include "models/chat/chat_group_display_name.h"
#include "utils/json_read.h"

namespace {

QString chatGroupSummaryText(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    const Json *value = JsonRead::firstPresent(object, keys);
    return value ? JsonRead::textForm(*value) : fallback;
}

} // namespace

ChatGroupAvatarMember ChatGroupAvatarMember::fromJson(const Json &object)
{
    ChatGroupAvatarMember member;
    member.userId = JsonRead::lenientParsedInt(object, "user_id");
    member.nickname = JsonRead::lenientText(object, "nickname", QStringLiteral("群成员"));
    member.avatarUrl = JsonRead::lenientText(object, "avatar_url");
    return member;
}

ChatGroupSummary ChatGroupSummary::fromJson(const Json &object)
{
    ChatGroupSummary summary;
    summary.id = JsonRead::lenientParsedInt(object, "id");
    summary.memberCount = JsonRead::lenientParsedInt(object, "member_count");
    // Needs memberCount, so the count is read first.
    summary.name = chatGroupDisplayName(object, summary.memberCount);
    summary.status = chatGroupSummaryText(object, { "group_status", "status" }, QStringLiteral("active"));
    summary.myRole = chatGroupSummaryText(object, { "my_role", "role" }, QStringLiteral("member"));
    // The plain "status" is the last resort for both states: an answer holding only "status" as
    // "active" gives an active group that the viewer has joined.
    summary.myStatus
        = chatGroupSummaryText(object, { "my_status", "membership_status", "status" }, QStringLiteral("active"));
    summary.avatarUrl = JsonRead::lenientText(object, "avatar_url");
    summary.providerGroupId = JsonRead::nonEmptyText(object, "provider_group_id");
    for (const Json &element : JsonRead::lenientObjectList(object, "avatar_members")) {
        // Checked before appending, so the list holds at most kMaxAvatarMembers and later elements
        // are not parsed.
        if (summary.avatarMembers.size() >= kMaxAvatarMembers)
            break;
        summary.avatarMembers.append(ChatGroupAvatarMember::fromJson(element));
    }
    summary.muteNotifications = JsonRead::lenientTrueOrOne(object, "mute_notifications");
    summary.joinedAt = JsonRead::lenientInstant(object, "joined_at");
    summary.joinPolicy = JsonRead::lenientText(object, "join_policy", QStringLiteral("open"));
    summary.memberLimit = JsonRead::lenientParsedInt(object, "member_limit");
    return summary;
}

bool ChatGroupSummary::isJoined() const
{
    return myStatus == u"active";
}

bool ChatGroupSummary::isJoinApplicationPending() const
{
    return myStatus == u"pending";
}

bool ChatGroupSummary::canRequestJoin() const
{
    // A limit below 1 counts as no limit. With a limit of 20, 19 members leave room and 20 do not.
    const bool hasRoom = memberLimit < 1 || memberCount < memberLimit;
    // A join policy other than "open" or "approval" refuses the request.
    return status == u"active" && !isJoined() && !isJoinApplicationPending()
        && (joinPolicy == u"open" || joinPolicy == u"approval") && hasRoom;
}
