#pragma once

#include "api/membership/membership_store.h"
#include "core/json.h"

#include <optional>

// The membership records as the membership reads answer them, from a member (or nobody) at a moment.
class MembershipJson final {
public:
    // How long a published decoration stays valid before the client asks again.
    static constexpr qint64 kProjectionLifetimeMs = 10LL * 60 * 1000;

    // The display-only status: {"display_environment","entitlement_revision","server_time","active_now",
    // "purchase_eligible": false,"purchase_reason": "display_only", ["current_contiguous_interval"],
    // "future_intervals","sources", ["next_transition_at"]}.
    [[nodiscard]] static Json status(qint64 userId, const std::optional<MembershipStore::Member> &member,
        const QString &environment, qint64 nowMs);
    // The own appearance at its revision: {"revision","member_active","preferences","effective",
    // "restore_preferences","resources"}.
    [[nodiscard]] static Json appearance(const Json &world, const std::optional<MembershipStore::Member> &member, qint64 nowMs);
    // The decoration everybody sees: {"evaluated_at","valid_until","frame_id","frame_uri","theme_id","theme_uri",
    // "badge_visible"}.
    [[nodiscard]] static Json publicProjection(const std::optional<MembershipStore::Member> &member, qint64 nowMs);
};
