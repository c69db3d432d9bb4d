/*
 * Decodes quotes, confirmation codes, calendar entries and the options for a free-form demand.
 * Quotes, codes and calendar entries are copied field by field without checking how the values fit
 * together. The demand options are checked after reading and throw a JsonFormatError when they
 * cannot be used, so code that receives them can rely on their limits.
 */
#include "api/companion/companion_catalogue.h"

#include "api/companion/companion_page.h"
#include "api/companion/companion_values.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

// The negated "less than" makes the expiry instant itself count as expired: for an expiry of
// 10:00:00, a now of 09:59:59 is still valid and 10:00:00 is not.
bool CompanionQuote::isExpiredAt(const Instant &now) const
{
    return !expiresAt || !(now < *expiresAt);
}

CompanionQuote CompanionQuote::fromJson(const Json &json)
{
    CompanionQuote quote;
    quote.id = companionId(json);
    quote.totalMinor = companionIntField(json, "total_minor");
    quote.payableMinor = companionIntField(json, "payable_minor");
    quote.expiresAt = companionDateField(json, "expires_at");
    return quote;
}

CompanionCode CompanionCode::fromJson(const Json &json)
{
    // Positional initialisation: the order must follow the member order in the struct.
    return CompanionCode { companionTextField(json, "code"), companionDateField(json, "expires_at") };
}

CompanionCalendarEntry CompanionCalendarEntry::fromJson(const Json &json)
{
    CompanionCalendarEntry entry;
    entry.id = companionId(json);
    entry.bookingId = JsonRead::optionalText(json, "booking_id");
    entry.productTitle = companionTextField(json, "product_title");
    entry.version = companionIntField(json, "version");
    entry.kind = companionTextField(json, "kind");
    entry.startAt = companionDateField(json, "start_at");
    entry.endAt = companionDateField(json, "end_at");
    return entry;
}

CompanionDirectDemandService CompanionDirectDemandService::fromJson(const Json &json)
{
    CompanionDirectDemandService service;
    service.serviceType = companionTextField(json, "service_type");
    service.serviceLabel = companionTextField(json, "service_label");
    service.locationName = companionTextField(json, "location_name");
    service.timezone = companionTextField(json, "timezone");
    // The location name is left out of the check and may be empty. The zone must match because the
    // demand's start rules are worked out with Beijing's fixed offset.
    if (service.serviceType.isEmpty() || service.serviceLabel.isEmpty()
        || service.timezone != QStringLiteral("Asia/Shanghai"))
        throw JsonFormatError("服务类型信息不完整，请重新加载");
    return service;
}

CompanionDirectDemandOptions CompanionDirectDemandOptions::fromJson(const Json &json)
{
    CompanionDirectDemandOptions options;
    // Only the page's items are kept; anything else the page decoded is dropped.
    options.services = CompanionPage<CompanionDirectDemandService>::fromJson(json, &CompanionDirectDemandService::fromJson).items;
    options.minDurationMinutes = companionIntField(json, "min_duration_minutes");
    options.maxDurationMinutes = companionIntField(json, "max_duration_minutes");
    options.maxAdults = companionIntField(json, "max_adults");
    options.maxChildren = companionIntField(json, "max_children");
    options.termsVersion = companionIntField(json, "terms_version");
    options.rules = companionTextField(json, "rules");
    // Equal shortest and longest durations pass, so 60 to 60 is one fixed length while 60 to 30
    // throws. At least one adult must be allowed, whereas a limit of 0 children is valid. An empty
    // list of services is not refused here.
    if (options.minDurationMinutes <= 0 || options.maxDurationMinutes < options.minDurationMinutes
        || options.maxAdults <= 0 || options.maxChildren < 0 || options.termsVersion <= 0 || options.rules.isEmpty())
        throw JsonFormatError("发单要求信息不完整，请重新加载");
    return options;
}
