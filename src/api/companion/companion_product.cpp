/*
 * Reads one catalogue entry into a product, taking the id, service type and workflow through the
 * shared companion helpers and the other fields through lenient readers.
 */
#include "api/companion/companion_product.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

CompanionProduct CompanionProduct::fromJson(const Json &json)
{
    const auto text = [&json](std::string_view key) { return JsonRead::lenientText(json, key); };
    const auto integer = [&json](std::string_view key) { return JsonRead::lenientParsedInt(json, key); };
    CompanionProduct product;
    product.id = companionId(json);
    product.serviceType = companionServiceType(json);
    product.locationName = text("location_name");
    product.timezone = text("timezone");
    // An entry without a zone counts as Beijing time. CompanionBookingWindow::forProduct accepts
    // no other zone, so an empty one would leave the product without bookable times.
    if (product.timezone.isEmpty())
        product.timezone = QStringLiteral("Asia/Shanghai");
    product.coverImageUrl = text("cover_image_url");
    product.workflow = companionWorkflow(json);
    product.version = integer("version");
    product.title = text("title");
    product.description = text("description");
    product.rules = text("rules");
    product.durationMinutes = integer("duration_minutes");
    product.priceMinor = integer("price_minor");
    product.maxAdults = integer("max_adults");
    product.maxChildren = integer("max_children");
    product.advanceMinutes = integer("advance_minutes");
    // When this stays empty the product has no booking window, so it must not be filled with a
    // made-up date.
    product.admissionVerifiedUntil = JsonRead::lenientTrimmedInstant(JsonRead::fieldOrNull(json, "admission_verified_until"));
    return product;
}
