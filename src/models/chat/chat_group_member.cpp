#include "models/chat/chat_group_member.h"

#include "models/chat/chat_group_json.h"
#include "utils/clock.h"

#include <QHashFunctions>

ChatGroupMember ChatGroupMember::fromJson(const Json &object)
{
    using namespace ChatGroupJson;
    ChatGroupMember member;
    member.userId = integer(object, "user_id");
    member.nickname = text(object, "nickname", QStringLiteral("社群成员"));
    member.role = text(object, "role", QStringLiteral("member"));
    member.status = text(object, "status", QStringLiteral("active"));
    member.version = integer(object, "version");
    member.avatarUrl = text(object, "avatar_url");
    member.nicknameSortKey = text(object, "nickname_sort_key");
    member.imUserId = text(object, "im_user_id");
    member.muteUntil = time(object, "mute_until");
    return member;
}

bool ChatGroupMember::isMutedAt(Instant now) const
{
    return muteUntil && *muteUntil > now;
}

bool ChatGroupMember::isMuted() const
{
    return isMutedAt(Clock::system().now());
}

ChatGroupMember ChatGroupMember::mergeState(const ChatGroupMember &updated) const
{
    ChatGroupMember merged = *this;
    merged.role = updated.role;
    merged.status = updated.status;
    merged.version = updated.version;
    merged.muteUntil = updated.muteUntil;
    return merged;
}

size_t qHash(const ChatGroupMember &member, size_t seed)
{
    return qHashMulti(seed, member.userId, member.imUserId, member.version, member.nickname, member.avatarUrl);
}
