/*
 * Builds a per-kind preference from one JSON object, field by field, so that an unusable value
 * costs only its own field.
 */
#include "api/notification/notification_preference.h"

#include "utils/json_read.h"

namespace {

// True only for the JSON boolean true or the number 1.
bool perKindFlag(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number() && value->get<double>() == 1.0;
}

} // namespace

NotificationPreference NotificationPreference::fromJson(const Json &object)
{
    NotificationPreference preference;
    if (const Json *key = JsonRead::find(object, "key"); key && !key->is_null())
        preference.key = JsonRead::textForm(*key);
    // An absent field reaches perKindFlag as a null pointer and gives false, so no guard is needed
    // here.
    preference.enabled = perKindFlag(JsonRead::find(object, "enabled"));
    if (const Json *version = JsonRead::find(object, "version"); version && !version->is_null()) {
        if (version->is_number()) {
            preference.version = JsonRead::toInt(*version).value_or(0);
        } else {
            // A version sent as text must be a whole decimal number: "7" gives 7, while "7a" or a
            // value beyond 64 bits clears ok and gives 0.
            bool ok = false;
            const qint64 parsed = JsonRead::textForm(*version).toLongLong(&ok, 10);
            preference.version = ok ? parsed : 0;
        }
    }
    // The guard keeps the default of true for an absent or null field, which perKindFlag alone
    // would turn into false.
    if (const Json *available = JsonRead::find(object, "available"); available && !available->is_null())
        preference.available = perKindFlag(available);
    if (const std::optional<QString> since = JsonRead::optionalText(object, "enabled_since"))
        preference.enabledSince = Instant::parseIso(*since);
    return preference;
}

const QStringList &NotificationPreference::supportedKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList keys { QStringLiteral("interaction_comment"), QStringLiteral("interaction_new_follower"),
        QStringLiteral("community_update"), QStringLiteral("moderation_result"), QStringLiteral("activity_reminder") };
    return keys;
}
