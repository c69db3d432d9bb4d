#include "models/chat/chat_group_summary.h"

#include "models/chat/chat_group_json.h"
#include "utils/json_read.h"

namespace {

QString chatGroupSummaryText(const Json &object, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    const Json *value = ChatGroupJson::firstPresent(object, keys);
    return value ? JsonRead::textForm(*value) : fallback;
}

} // namespace

ChatGroupAvatarMember ChatGroupAvatarMember::fromJson(const Json &object)
{
    ChatGroupAvatarMember member;
    member.userId = ChatGroupJson::integer(object, "user_id");
    member.nickname = ChatGroupJson::text(object, "nickname", QStringLiteral("群成员"));
    member.avatarUrl = ChatGroupJson::text(object, "avatar_url");
    return member;
}

ChatGroupSummary ChatGroupSummary::fromJson(const Json &object)
{
    using namespace ChatGroupJson;
    ChatGroupSummary summary;
    summary.id = integer(object, "id");
    summary.memberCount = integer(object, "member_count");
    summary.name = displayName(object, summary.memberCount);
    summary.status = chatGroupSummaryText(object, { "group_status", "status" }, QStringLiteral("active"));
    summary.myRole = chatGroupSummaryText(object, { "my_role", "role" }, QStringLiteral("member"));
    summary.myStatus
        = chatGroupSummaryText(object, { "my_status", "membership_status", "status" }, QStringLiteral("active"));
    summary.avatarUrl = text(object, "avatar_url");
    summary.providerGroupId = stringOrNull(object, "provider_group_id");
    for (const Json &element : JsonRead::lenientObjectList(object, "avatar_members")) {
        if (summary.avatarMembers.size() >= kMaxAvatarMembers)
            break;
        summary.avatarMembers.append(ChatGroupAvatarMember::fromJson(element));
    }
    summary.muteNotifications = trueOrOne(object, "mute_notifications");
    summary.joinedAt = time(object, "joined_at");
    summary.joinPolicy = text(object, "join_policy", QStringLiteral("open"));
    summary.memberLimit = integer(object, "member_limit");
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
    const bool hasRoom = memberLimit < 1 || memberCount < memberLimit;
    return status == u"active" && !isJoined() && !isJoinApplicationPending()
        && (joinPolicy == u"open" || joinPolicy == u"approval") && hasRoom;
}
