/*
 * Decodes the like-notification preference leniently: a missing field keeps its default, and an
 * unusable flag or version becomes false or 0 instead of an error.
 */
#include "api/notification/interaction_like_preference.h"

#include "utils/json_read.h"

namespace {

bool interactionLikeFlag(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Compared as a double, so 1 and 1.0 both count as true while 2 is false.
    if (value->is_number())
        return value->get<double>() == 1.0;
    return value->is_string() && value->get<std::string>() == "1";
}

} // namespace

namespace InteractionLike {

NotificationPreference NotificationPreference::fromJson(const Json &object)
{
    NotificationPreference preference;
    if (const Json *key = JsonRead::find(object, "key"); key && !key->is_null())
        preference.key = JsonRead::textForm(*key);
    preference.enabled = interactionLikeFlag(JsonRead::find(object, "enabled"));
    preference.available = interactionLikeFlag(JsonRead::find(object, "available"));
    if (const Json *version = JsonRead::find(object, "version"); version && !version->is_null()) {
        bool ok = false;
        // Going through text lets a version sent as the string "7" read as 7; text beyond the
        // qint64 range fails to parse and gives 0.
        const qint64 parsed = JsonRead::textForm(*version).toLongLong(&ok, 10);
        preference.version = ok ? parsed : 0;
    }
    return preference;
}

} // namespace InteractionLike
