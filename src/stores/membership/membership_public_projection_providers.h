#pragma once

#include "api/membership/membership_public_projection.h"
#include "providers/async_provider.h"

#include <memory>

// The public decoration of a user by numeric id; never fails. Another user's is fetched again every 60 s while
// watched, or when it expires if that is sooner. The signed-in user's lives in the membership store's "public"
// resource for its lifetime, follows membership changes and turns empty when it expires.
extern const AsyncProviderFamily<MembershipPublicProjection, qint64> membershipPublicProjectionProvider;

// The decoration the views draw for a user, given the family's current value: for the signed-in user the store's
// own copy while it lives, for others only a settled value (nothing while it is fetched again).
[[nodiscard]] MembershipPublicProjection membershipDecorationFor(
    ProviderContainer &container, qint64 userId, const AsyncValue<MembershipPublicProjection> &provided);
