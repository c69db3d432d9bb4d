#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// A sender's role in a group as the message context service names it, in rank order.
enum class GroupMessageRole { owner, admin, member };

namespace GroupMessageRoles {

// The trimmed text form "owner", "admin" or "member" (case matters); anything else, absent included, gives none.
[[nodiscard]] std::optional<GroupMessageRole> tryParse(const Json *value);
[[nodiscard]] std::optional<GroupMessageRole> tryParse(const QString &value);
[[nodiscard]] QString wireValue(GroupMessageRole role);

} // namespace GroupMessageRoles
