#pragma once

#include "utils/instant.h"

#include <QString>

#include <optional>

// The validity line under a group's QR code: "该二维码N天内（M月d日前）有效" with the whole minutes left rounded up
// to days, "该二维码已过期" once it expired, and the server's word when the code names no expiry.
[[nodiscard]] QString chatGroupInviteExpiryText(const std::optional<Instant> &expiresAt, const Instant &now);
