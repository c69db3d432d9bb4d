#pragma once

#include "utils/json.h"

// The server's per-account decision on the membership module: open at all, purchase entries, benefit entries,
// and how long the answer stays fresh (1 to 60 s). Any doubt closes the module: a reply that breaks one rule is
// the all-off value, whose age 0 is never fresh.
struct MembershipModuleCapabilities final {
    bool moduleEnabled = false;
    bool purchaseEnabled = false; // never true while the module is closed
    bool benefitsEnabled = false; // never true while the module is closed
    int maxAgeSeconds = 0;

    [[nodiscard]] static MembershipModuleCapabilities allOff() { return {}; }
    // The envelope's data of GET "/membership/module-capabilities"; never fails.
    [[nodiscard]] static MembershipModuleCapabilities decode(const Json &data);

    friend bool operator==(const MembershipModuleCapabilities &, const MembershipModuleCapabilities &) = default;
};
