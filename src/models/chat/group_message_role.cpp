/*
 * Maps group roles to and from their wire names; a JSON value is first turned into text, then
 * matched as text.
 */
#include "models/chat/group_message_role.h"

#include "utils/json_read.h"
#include "utils/text.h"

namespace GroupMessageRoles {

std::optional<GroupMessageRole> tryParse(const QString &value)
{
    const QString text = Text::trim(value);
    if (text == QLatin1String("owner"))
        return GroupMessageRole::owner;
    if (text == QLatin1String("admin"))
        return GroupMessageRole::admin;
    if (text == QLatin1String("member"))
        return GroupMessageRole::member;
    return std::nullopt;
}

std::optional<GroupMessageRole> tryParse(const Json *value)
{
    // An absent key reaches this as a null pointer, so it has to be tested before the value is
    // dereferenced.
    if (!value || value->is_null())
        return std::nullopt;
    return tryParse(JsonRead::textForm(*value));
}

QString wireValue(GroupMessageRole role)
{
    switch (role) {
    case GroupMessageRole::owner:
        return QStringLiteral("owner");
    case GroupMessageRole::admin:
        return QStringLiteral("admin");
    case GroupMessageRole::member:
        // Leaves the switch for the final return, which also covers a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("member");
}

} // namespace GroupMessageRoles
