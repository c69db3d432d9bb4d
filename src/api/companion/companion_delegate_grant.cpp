/*
 * Decodes a contact grant field by field, keeping the booking id optional.
 */
#include "api/companion/companion_delegate_grant.h"

#include "api/companion/companion_values.h"

CompanionDelegateGrant CompanionDelegateGrant::fromJson(const Json &json)
{
    CompanionDelegateGrant grant;
    grant.id = companionId(json);
    grant.version = companionIntField(json, "version");
    grant.status = companionTextField(json, "status");
    grant.buyerName = companionTextField(json, "buyer_name");
    const auto booking = json.find("booking_id");
    // A missing key and an explicit null both leave bookingId unset, so callers can tell "no
    // booking" from an id text.
    if (booking != json.end() && !booking->is_null())
        grant.bookingId = companionText(*booking);
    grant.expiresAt = companionDateField(json, "expires_at");
    return grant;
}
