#pragma once

#include "api/membership/membership_module_capabilities.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <functional>

// The membership module capabilities of the signed-in user, kept as the store's "capabilities" resource for the
// server's max age. All off when signed out (without a request). After a failed read an older value stays served;
// a failure on the first read is the provider's error. Re-evaluates when another reader stores a newer value.
extern const AsyncProvider<MembershipModuleCapabilities> membershipModuleCapabilitiesProvider;

// The last known switches; false during the first load and after an error.
extern const Provider<bool> membershipModuleEnabledProvider;
extern const Provider<bool> membershipBenefitsEntryEnabledProvider;
// Purchases are display-only in this build: always false. The first reads nothing; the second keeps the
// capabilities loaded while it is watched.
extern const Provider<bool> membershipPurchaseEntryEnabledProvider;
extern const Provider<bool> membershipModulePurchaseEnabledProvider;
// The check run before a checkout opens; always resolves to false in this build.
extern const Provider<std::function<QCoro::Task<bool>()>> membershipPurchasePreflightProvider;

// The key of the capabilities resource in the membership store.
[[nodiscard]] QString membershipCapabilitiesResourceKey();
