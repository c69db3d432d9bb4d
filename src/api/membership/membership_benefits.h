#pragma once

#include "api/membership/appearance_records.h"
#include "utils/json.h"

#include <optional>

// The benefits summary of the signed-in user (GET "/membership/benefits/v2"), decoded strictly: a broken rule
// is the invalidResponse ApiException "会员数据暂时无法读取，请重试".
struct MembershipBenefits final {
    bool enabled = false;
    // The own appearance; none when the reply carries none.
    std::optional<AppearanceSnapshot> appearance;

    [[nodiscard]] static MembershipBenefits decode(const Json &data);

    friend bool operator==(const MembershipBenefits &, const MembershipBenefits &) = default;
};
