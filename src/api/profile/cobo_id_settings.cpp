/*
 * Turns the settings response into a value, with defaults in place of absent members.
 */
#include "api/profile/cobo_id_settings.h"

#include "utils/json_read.h"

namespace {

// Tells an absent member from one of the wrong kind: the first gives the fallback, the second
// reaches the typed read and throws. With fallback 180, the number 30.9 gives 30.
qint64 truncatedCount(const Json &json, std::string_view key, qint64 fallback)
{
    const Json *value = JsonRead::findPresent(json, key);
    return value ? JsonRead::typedTruncatedInt(json, key) : fallback;
}

} // namespace

CoboIdSettings CoboIdSettings::fromJson(const Json &json)
{
    CoboIdSettings settings;
    settings.coboId = JsonRead::lenientText(json, "cobo_id");
    settings.canChange = JsonRead::lenientTrueOnly(json, "can_change");
    settings.cooldownDays = truncatedCount(json, "cooldown_days", 180);
    settings.nextChangeAt = JsonRead::lenientInstant(json, "next_change_at");
    settings.profileVersion = truncatedCount(json, "profile_version", 0);
    return settings;
}
