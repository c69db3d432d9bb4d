#pragma once

#include "utils/json.h"

// What the signed-in user may do as a community moderator, decoded strictly: both flags must be JSON booleans,
// so a reply that cannot be trusted fails instead of reading as "not allowed".
struct CommunityModerationCapabilities final {
    // False: moderation is unavailable as a whole.
    bool enabled = false;
    // False: no new hides, while existing cases can still be handled.
    bool canHide = false;

    // Throws JsonFormatError for a non-object (the object decoder's error) or a flag that is not a JSON boolean.
    [[nodiscard]] static CommunityModerationCapabilities fromJson(const Json &json);

    friend bool operator==(const CommunityModerationCapabilities &, const CommunityModerationCapabilities &) = default;
};
