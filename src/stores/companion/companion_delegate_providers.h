#pragma once

#include "api/companion/companion_delegate_grant.h"
#include "api/companion/companion_page.h"
#include "providers/async_provider.h"

// The signed-in user's on-site contact grants (GET "/delegate-grants"), the first page in the server's order; by the
// rules of the other companion reads.
extern const AsyncProvider<CompanionPage<CompanionDelegateGrant>> companionDelegatesProvider;
