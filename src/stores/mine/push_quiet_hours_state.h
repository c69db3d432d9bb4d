#pragma once

#include "api/notification/push_preference.h"

#include <QString>

#include <optional>

// The one switch of a social or business pair that a save changes.
enum class PushPreferenceSavingField { FriendRequest, GroupAffairs, AnnouncementActivity, AccountSecurity };

// "PushPreferenceSavingField." followed by the value's name.
[[nodiscard]] QString pushPreferenceSavingFieldText(PushPreferenceSavingField field);

// The account's push preference as the settings screens and the alert policies see it.
struct PushQuietHoursState final {
    // The server's last word, or the value restored after a failed save.
    PushPreference preference;
    bool saving = false;
    // Saved, but not yet applied to the messaging client.
    bool syncPending = false;
    bool savingQuietHours = false;
    // The save in flight changes one switch of the friend/group-affairs or announcement/security pair.
    bool savingSocial = false;
    std::optional<PushPreferenceSavingField> savingField;

    friend bool operator==(const PushQuietHoursState &, const PushQuietHoursState &) = default;
};
