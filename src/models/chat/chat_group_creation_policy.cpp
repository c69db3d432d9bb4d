/*
 * Turns the server's creation limits into one consistent policy, or into the built-in one when
 * they do not fit together. Several key spellings are accepted, and member limits missing from the
 * answer are derived from the invitee limits. Validation runs after that derivation and is all or
 * nothing, so server values are never mixed with fallback sizes. acceptsInviteeCount then applies
 * the result to a selection.
 */
#include "models/chat/chat_group_creation_policy.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <algorithm>

namespace {

// Zero stands for a limit that was not given.
qint64 creationPolicyInt(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *value = JsonRead::firstPresent(object, keys);
    return value ? JsonRead::lenientParsedInt(*value) : 0;
}

// Unclear values stay unset, so the caller can tell "not stated" from a refusal.
std::optional<bool> creationPolicyBool(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    const QString text = Text::trim(JsonRead::lenientText(*value)).toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

ChatGroupCreationPolicy ChatGroupCreationPolicy::fromJson(const Json &value)
{
    const Json &object = JsonRead::lenientObject(value);
    if (object.empty())
        return fallback();
    qint64 minMembers
        = creationPolicyInt(object, { "min_member_count", "min_members", "min_group_members", "min_total_members" });
    qint64 maxMembers
        = creationPolicyInt(object, { "max_member_count", "max_members", "max_group_members", "max_total_members" });
    const qint64 minInvitees = creationPolicyInt(object, { "min_invitee_count", "min_invitees" });
    const qint64 maxInvitees
        = creationPolicyInt(object, { "max_invitees_per_command", "max_invitee_count", "max_invitees" });
    // The creator counts as a member but not as an invitee: at least 2 invitees means at least 3
    // members.
    if (minMembers == 0 && minInvitees > 0)
        minMembers = minInvitees + 1;
    if (maxMembers == 0 && maxInvitees > 0)
        maxMembers = maxInvitees + 1;
    // A maximum that is still zero fails here too, as it is below the minimum.
    if (minMembers < 3 || maxMembers < minMembers || maxMembers > 6000)
        return fallback();
    // A given invitee limit must allow the smallest group and fit the largest. With 3 to 50
    // members, 2 to 49 passes and 60 gives the fallback.
    if (maxInvitees >= 1 && (maxInvitees < minMembers - 1 || maxInvitees > 100 || maxInvitees > maxMembers - 1))
        return fallback();
    ChatGroupCreationPolicy policy;
    policy.minMemberCount = minMembers;
    policy.maxMemberCount = maxMembers;
    const QString type = Text::trim(JsonRead::lenientText(object, "group_type"));
    policy.groupType = type.isEmpty() ? QStringLiteral("Public") : type;
    policy.isFallback = false;
    if (maxInvitees > 0)
        policy.maxInviteesPerCommand = maxInvitees;
    policy.canCreate = creationPolicyBool(object, "can_create");
    return policy;
}

bool ChatGroupCreationPolicy::acceptsInviteeCount(qint64 count) const
{
    // The creator takes one place, so the fallback policy accepts 2 to 99 invitees: the smaller of
    // 100 and 100 - 1. canCreate is not consulted here.
    const qint64 most = std::min(maxInviteesPerCommand.value_or(100), maxMemberCount - 1);
    return count >= minMemberCount - 1 && count <= most;
}
