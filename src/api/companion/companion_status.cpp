/*
 * Reads the service's switches so that anything unclear leaves them off.
 */
#include "api/companion/companion_status.h"

#include "utils/json_read.h"

namespace {

// Only a Json true counts; 1, "true", null and a missing key give false.
bool isTrue(const Json &json, std::string_view key)
{
    const Json *value = JsonRead::find(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

CompanionStatus CompanionStatus::fromJson(const Json &json)
{
    CompanionStatus status;
    status.enabled = isTrue(json, "enabled");
    // An enabled service implies history, whatever "history_enabled" says.
    status.historyEnabled = status.enabled || isTrue(json, "history_enabled");
    status.salesEnabled = isTrue(json, "sales_enabled");
    status.providerStatus = JsonRead::optionalText(json, "provider_status").value_or(QString());
    return status;
}
