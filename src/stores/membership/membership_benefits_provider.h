#pragma once

#include "api/membership/membership_benefits.h"
#include "providers/async_provider.h"

// The signed-in user's benefits, kept as the store's "benefits" resource (no maximum age: the store re-reads it
// when the membership changes, and a visible refresh forces it). After a failed read an older value stays served.
extern const AsyncProvider<MembershipBenefits> membershipBenefitsProvider;
