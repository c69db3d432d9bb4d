/*
 * Decodes the moderator flags, giving either a complete value or an exception.
 */
#include "api/community/community_moderation_capabilities.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"

namespace {

bool strictCapabilityFlag(const Json &object, const char *key)
{
    const auto found = object.find(key);
    // A missing key and a wrong type such as 1 or "true" both throw, so a member's default false
    // never stands in for a bad reply.
    if (found == object.end() || !found->is_boolean())
        throw JsonFormatError("Invalid moderation capabilities");
    return found->get<bool>();
}

} // namespace

CommunityModerationCapabilities CommunityModerationCapabilities::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    CommunityModerationCapabilities capabilities;
    capabilities.enabled = strictCapabilityFlag(object, "enabled");
    capabilities.canHide = strictCapabilityFlag(object, "can_hide");
    return capabilities;
}
