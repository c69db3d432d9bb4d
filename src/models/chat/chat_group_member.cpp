/*
 * Reads a group member and folds later update answers into it, so that a stored member keeps its
 * identity while its state moves on. The mute check exists for a given time and for the current
 * one.
 */
#include "models/chat/chat_group_member.h"

#include "utils/json_read.h"
#include "utils/clock.h"

#include <QHashFunctions>

ChatGroupMember ChatGroupMember::fromJson(const Json &object)
{
    ChatGroupMember member;
    member.userId = JsonRead::lenientParsedInt(object, "user_id");
    member.nickname = JsonRead::lenientText(object, "nickname", QStringLiteral("社群成员"));
    member.role = JsonRead::lenientText(object, "role", QStringLiteral("member"));
    member.status = JsonRead::lenientText(object, "status", QStringLiteral("active"));
    member.version = JsonRead::lenientParsedInt(object, "version");
    member.avatarUrl = JsonRead::lenientText(object, "avatar_url");
    member.nicknameSortKey = JsonRead::lenientText(object, "nickname_sort_key");
    member.imUserId = JsonRead::lenientText(object, "im_user_id");
    member.muteUntil = JsonRead::lenientInstant(object, "mute_until");
    return member;
}

bool ChatGroupMember::isMutedAt(Instant now) const
{
    return muteUntil && *muteUntil > now;
}

bool ChatGroupMember::isMuted() const
{
    // Reads the clock on each call, so the answer can change while the member does not.
    return isMutedAt(Clock::system().now());
}

ChatGroupMember ChatGroupMember::mergeState(const ChatGroupMember &updated) const
{
    ChatGroupMember merged = *this;
    merged.role = updated.role;
    merged.status = updated.status;
    merged.version = updated.version;
    // An update without a mute time clears the stored one.
    merged.muteUntil = updated.muteUntil;
    return merged;
}

size_t qHash(const ChatGroupMember &member, size_t seed)
{
    // Covers part of what operator== compares: equal members hash alike, and members that differ
    // only in role merely collide.
    return qHashMulti(seed, member.userId, member.imUserId, member.version, member.nickname, member.avatarUrl);
}
