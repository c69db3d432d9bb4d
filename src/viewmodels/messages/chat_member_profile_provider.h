#pragma once

#include "models/chat/chat_group_member.h"
#include "providers/provider_family.h"

#include <optional>

struct QNUser;

// A group member as member lists show it: the signed-in user's own record carries the current nickname and avatar
// instead of what the group last stored (no avatar when the user has none, the stored nickname when the user has
// none); every other member passes through unchanged.
[[nodiscard]] ChatGroupMember chatMemberProfileFor(const ChatGroupMember &member, const std::optional<QNUser> &viewer);

// Recomputed whenever the current user record changes; disposed when nobody watches it.
extern const ProviderFamily<ChatGroupMember, ChatGroupMember> chatMemberProfileProvider;
