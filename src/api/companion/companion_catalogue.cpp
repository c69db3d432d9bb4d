#include "api/companion/companion_catalogue.h"

#include "api/companion/companion_page.h"
#include "api/companion/companion_values.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

QString catalogueText(const Json &json, std::string_view key)
{
    return companionText(JsonRead::fieldOrNull(json, key));
}

qint64 catalogueInt(const Json &json, std::string_view key)
{
    return companionInt(JsonRead::fieldOrNull(json, key));
}

std::optional<Instant> catalogueDate(const Json &json, std::string_view key)
{
    return companionDate(JsonRead::fieldOrNull(json, key));
}

} // namespace

bool CompanionQuote::isExpiredAt(const Instant &now) const
{
    return !expiresAt || !(now < *expiresAt);
}

CompanionQuote CompanionQuote::fromJson(const Json &json)
{
    CompanionQuote quote;
    quote.id = companionId(json);
    quote.totalMinor = catalogueInt(json, "total_minor");
    quote.payableMinor = catalogueInt(json, "payable_minor");
    quote.expiresAt = catalogueDate(json, "expires_at");
    return quote;
}

CompanionCode CompanionCode::fromJson(const Json &json)
{
    return CompanionCode { catalogueText(json, "code"), catalogueDate(json, "expires_at") };
}

CompanionCalendarEntry CompanionCalendarEntry::fromJson(const Json &json)
{
    CompanionCalendarEntry entry;
    entry.id = companionId(json);
    entry.bookingId = JsonRead::optionalText(json, "booking_id");
    entry.productTitle = catalogueText(json, "product_title");
    entry.version = catalogueInt(json, "version");
    entry.kind = catalogueText(json, "kind");
    entry.startAt = catalogueDate(json, "start_at");
    entry.endAt = catalogueDate(json, "end_at");
    return entry;
}

CompanionDirectDemandService CompanionDirectDemandService::fromJson(const Json &json)
{
    CompanionDirectDemandService service;
    service.serviceType = catalogueText(json, "service_type");
    service.serviceLabel = catalogueText(json, "service_label");
    service.locationName = catalogueText(json, "location_name");
    service.timezone = catalogueText(json, "timezone");
    if (service.serviceType.isEmpty() || service.serviceLabel.isEmpty()
        || service.timezone != QStringLiteral("Asia/Shanghai"))
        throw JsonFormatError("服务类型信息不完整，请重新加载");
    return service;
}

CompanionDirectDemandOptions CompanionDirectDemandOptions::fromJson(const Json &json)
{
    CompanionDirectDemandOptions options;
    options.services = CompanionPage<CompanionDirectDemandService>::fromJson(json, &CompanionDirectDemandService::fromJson).items;
    options.minDurationMinutes = catalogueInt(json, "min_duration_minutes");
    options.maxDurationMinutes = catalogueInt(json, "max_duration_minutes");
    options.maxAdults = catalogueInt(json, "max_adults");
    options.maxChildren = catalogueInt(json, "max_children");
    options.termsVersion = catalogueInt(json, "terms_version");
    options.rules = catalogueText(json, "rules");
    if (options.minDurationMinutes <= 0 || options.maxDurationMinutes < options.minDurationMinutes
        || options.maxAdults <= 0 || options.maxChildren < 0 || options.termsVersion <= 0 || options.rules.isEmpty())
        throw JsonFormatError("发单要求信息不完整，请重新加载");
    return options;
}
