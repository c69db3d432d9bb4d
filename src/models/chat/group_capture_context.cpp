/*
 * Decodes the capture settings of a group, tells whether their ids are complete and builds the key
 * for exposure reports. Missing or unsuitable scalar fields fall back to defaults, so an
 * incomplete answer decodes and usable() is what refuses it afterwards.
 */
#include "models/chat/group_capture_context.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <algorithm>

namespace {

QString captureContextText(const Json &object, std::string_view key)
{
    return JsonRead::optionalText(object, key).value_or(QString());
}

} // namespace

GroupCaptureContext GroupCaptureContext::fromJson(const Json &object)
{
    GroupCaptureContext context;
    const Json *enabled = JsonRead::find(object, "enabled");
    // A JSON true is required: 1 or the text "true" leaves the alerts off.
    context.enabled = enabled && enabled->is_boolean() && enabled->get<bool>();
    context.chatGroupId = JsonRead::lenientIntRefusingFloats(object, "chat_group_id", 0);
    context.providerGroupId = captureContextText(object, "provider_group_id");
    context.membershipId = captureContextText(object, "membership_id");
    context.imGroupBindingId = captureContextText(object, "im_group_binding_id");

    if (const Json *accounts = JsonRead::find(object, "trusted_sender_accounts"); accounts && !accounts->is_null()) {
        if (!accounts->is_array())
            throw JsonFormatError("trusted_sender_accounts is not an array");
        for (const Json &account : *accounts) {
            // Entries that are not texts, or are empty, are skipped without failing the decode;
            // duplicates collapse in the set.
            if (account.is_string() && !account.get_ref<const std::string &>().empty())
                context.trustedSenderAccounts.insert(JsonRead::fromStd(account.get<std::string>()));
        }
    }

    // The default is also the upper limit: 0 becomes 1, 900 becomes 600, and a missing value gives
    // 600.
    context.queueTtlSeconds = std::clamp<qint64>(
        JsonRead::lenientIntRefusingFloats(object, "queue_ttl_seconds", kDefaultQueueTtlSeconds), 1,
        kDefaultQueueTtlSeconds);
    context.queueMaxEvents = std::clamp<qint64>(
        JsonRead::lenientIntRefusingFloats(object, "queue_max_events", kDefaultQueueMaxEvents), 1,
        kDefaultQueueMaxEvents);
    return context;
}

bool GroupCaptureContext::usable() const
{
    // `enabled` is not tested here, so a usable context may still have its alerts off.
    return chatGroupId > 0 && !providerGroupId.isEmpty() && !membershipId.isEmpty() && !imGroupBindingId.isEmpty();
}

QString GroupCaptureContext::exposureKey() const
{
    return QString::number(chatGroupId) + QLatin1Char(':') + membershipId + QLatin1Char(':') + imGroupBindingId;
}
