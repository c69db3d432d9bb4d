#pragma once

#include "utils/json.h"

#include <QString>

// One address-book number offered for matching: the reference by which the answer names the contact, and the
// normalised number.
struct FriendContactPhone final {
    QString clientRef;
    QString phone;

    // {"client_ref", "phone"}.
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const FriendContactPhone &, const FriendContactPhone &) = default;
};
