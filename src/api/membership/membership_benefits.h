#pragma once

#include "utils/json.h"

#include <optional>

// The benefits summary of the signed-in user (GET "/membership/benefits/v2"), decoded strictly: a broken rule
// is the invalidResponse ApiException "会员数据暂时无法读取，请重试". Of the own appearance snapshot only whether
// the membership is currently valid is read here.
struct MembershipBenefits final {
    bool enabled = false;
    // "appearance"."member_active"; none when the reply carries no appearance.
    std::optional<bool> appearanceMemberActive;

    [[nodiscard]] static MembershipBenefits decode(const Json &data);

    friend bool operator==(const MembershipBenefits &, const MembershipBenefits &) = default;
};
