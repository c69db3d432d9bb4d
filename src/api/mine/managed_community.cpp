/*
 * Parses one managed community; the id is checked before the object is built, so a bad one throws,
 * while the name is read leniently.
 */
#include "api/mine/managed_community.h"

#include "utils/json_read.h"

ManagedCommunity ManagedCommunity::fromJson(const Json &json)
{
    const std::optional<qint64> id = JsonRead::toParsedInt(json, "id");
    if (!id)
        throw JsonFormatError("Invalid managed community id");
    ManagedCommunity community;
    community.id = *id;
    community.name = JsonRead::lenientText(json, "name");
    return community;
}
