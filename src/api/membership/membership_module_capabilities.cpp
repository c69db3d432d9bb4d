/*
 * Turns the capability reply into a value by running a chain of checks over the raw JSON, where
 * the first failure returns the all-off value. The result is built only once all the checks have
 * passed, so no half-read answer gets out. The revision and the evaluation time are checked but
 * not kept.
 */
#include "api/membership/membership_module_capabilities.h"

#include "utils/instant.h"

namespace {

// Null stands for an absent member; otherwise the pointer aims into data and must not outlive it.
const Json *capabilityMember(const Json &data, const char *key)
{
    const auto found = data.find(key);
    return found == data.end() ? nullptr : &*found;
}

bool capabilityIsBool(const Json &data, const char *key)
{
    const Json *value = capabilityMember(data, key);
    return value && value->is_boolean();
}

} // namespace

MembershipModuleCapabilities MembershipModuleCapabilities::decode(const Json &data)
{
    if (!data.is_object())
        return allOff();
    if (!capabilityIsBool(data, "module_enabled") || !capabilityIsBool(data, "purchase_enabled")
        || !capabilityIsBool(data, "benefits_enabled"))
        return allOff();
    const Json *revision = capabilityMember(data, "config_revision");
    if (!revision || !revision->is_string() || revision->get<std::string>().empty())
        return allOff();
    const Json *evaluatedAt = capabilityMember(data, "evaluated_at");
    if (!evaluatedAt || !evaluatedAt->is_string()
        || !Instant::parseIso(QString::fromStdString(evaluatedAt->get<std::string>())))
        return allOff();
    // A JSON integer only: 30.5 and "30" are refused, and so is 30.0 (nlohmann keeps it a float).
    const Json *maxAge = capabilityMember(data, "max_age_seconds");
    if (!maxAge || !maxAge->is_number_integer())
        return allOff();
    // The cap comes before the cast because an unsigned value above the qint64 range would not
    // survive it. Since 61 fails the range check below, a huge value such as 2^64 - 1 becomes 61
    // and is refused.
    const qint64 seconds = maxAge->is_number_unsigned() ? static_cast<qint64>(std::min<quint64>(maxAge->get<quint64>(), 61))
                                                        : maxAge->get<qint64>();
    if (seconds < 1 || seconds > 60)
        return allOff();
    // The type checks above have already passed, so at() and get<bool>() cannot throw here.
    const bool moduleEnabled = data.at("module_enabled").get<bool>();
    MembershipModuleCapabilities capabilities;
    capabilities.moduleEnabled = moduleEnabled;
    capabilities.purchaseEnabled = moduleEnabled && data.at("purchase_enabled").get<bool>();
    capabilities.benefitsEnabled = moduleEnabled && data.at("benefits_enabled").get<bool>();
    capabilities.maxAgeSeconds = static_cast<int>(seconds);
    return capabilities;
}
