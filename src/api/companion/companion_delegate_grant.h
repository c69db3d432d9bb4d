#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One on-site contact grant as the invited person sees it: a buyer asked them to confirm arrival and the start and
// end of a booking on the buyer's behalf. "pending" waits for their decision, "accepted" lets them read the
// booking; any other status lapsed or was refused.
struct CompanionDelegateGrant final {
    QString id;
    qint64 version = 0;
    QString status;
    QString buyerName;
    std::optional<QString> bookingId;
    std::optional<Instant> expiresAt;

    // Lenient; a grant without "id" fails with "服务数据缺少标识".
    [[nodiscard]] static CompanionDelegateGrant fromJson(const Json &json);
    friend bool operator==(const CompanionDelegateGrant &, const CompanionDelegateGrant &) = default;
};
