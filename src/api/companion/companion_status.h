#pragma once

#include "utils/json.h"

#include <QString>

// The companion service's switches for the signed-in user: on, history only (past bookings may be read, nothing
// new started) or off. Every gate of the client is a pure function of this record.
struct CompanionStatus final {
    bool enabled = false;
    // Also true whenever enabled is.
    bool historyEnabled = false;
    // Matters only while the service is on.
    bool salesEnabled = false;
    QString providerStatus;

    // Flags are true only for the JSON boolean true; anything but an object reads as the all-off status.
    [[nodiscard]] static CompanionStatus fromJson(const Json &json);
    // fromJson of an empty object: what a signed-out or onboarding session sees.
    [[nodiscard]] static CompanionStatus allOff() { return {}; }

    friend bool operator==(const CompanionStatus &, const CompanionStatus &) = default;
};
