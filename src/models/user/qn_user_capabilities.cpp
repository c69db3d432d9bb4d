/*
 * Reads and writes the capabilities nested in a user record. An exception from here passes through
 * QNUser::fromJson, so bad capabilities fail the whole user.
 */
#include "models/user/qn_user_capabilities.h"

#include "utils/json_read.h"
#include "utils/json_type_error.h"

QNUserCapabilities QNUserCapabilities::fromJson(const Json &json)
{
    // Tested before the fields, so a list or a text gets its own message.
    if (!json.is_object())
        throw JsonTypeError("QNUser capabilities must be an object");
    QNUserCapabilities capabilities;
    capabilities.canEnterBusiness = JsonRead::typedBool(json, "can_enter_business");
    capabilities.canApplyCreator = JsonRead::typedBool(json, "can_apply_creator");
    capabilities.canCreateChatGroup = JsonRead::typedBool(json, "can_create_chat_group");
    capabilities.restrictedCapabilities = JsonRead::typedStringList(json, "restricted_capabilities");
    return capabilities;
}

Json QNUserCapabilities::toJson() const
{
    // All four keys are written, even when false or empty.
    Json json = Json::object();
    json["can_enter_business"] = canEnterBusiness;
    json["can_apply_creator"] = canApplyCreator;
    json["can_create_chat_group"] = canCreateChatGroup;
    json["restricted_capabilities"] = JsonRead::stringArray(restrictedCapabilities);
    return json;
}
