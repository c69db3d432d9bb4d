#pragma once

#include "core/json.h"

#include <QString>

// What a viewer may do with a companion booking now (its "allowed_actions"), and the facts of a booking those rules
// read. The bookings, the claims and the booking actions all answer by these rules.
namespace companionBookingRules {

// What a viewer may do with a booking: by status and role for a booking that follows those rules
// ("allowed_actions_rule": "status"); beside that, the staff member holding a claimed booking may withdraw the
// claim; other roles keep the booking's own list.
[[nodiscard]] Json allowedActions(const Json &booking, const QString &viewerRole);
// What the viewer may do now, by status and role, for bookings that follow these rules; the buyer's list keeps
// "messages".
[[nodiscard]] Json statusActions(const Json &booking, const QString &viewerRole);

[[nodiscard]] QString statusOf(const Json &booking);
// A dispute of the booking still open or under review.
[[nodiscard]] bool hasOpenDispute(const Json &booking);
// The booking names an on-site contact grant.
[[nodiscard]] bool hasLiveGrant(const Json &booking);

} // namespace companionBookingRules
