#pragma once

#include "api/companion/companion_status.h"
#include "providers/async_provider.h"

// The companion switches of the signed-in user. Signed in with a next step other than "complete_profile" it
// reads GET "/companion/status" and reads it again whenever the app returns from the background; otherwise it is
// the all-off status without a request. Rebuilt when the session identity or the session state changes; a failed
// read is the provider's error, which every gate treats as a refusal. Disposed when nobody watches it.
extern const AsyncProvider<CompanionStatus> companionStatusProvider;
