#pragma once

#include "providers/provider.h"
#include "stores/navigation/primary_tab_refresh_providers.h"

#include <memory>

class AppRouter;
class PendingCompanionDestination;
class PendingShareLink;

// The share token and the companion link waiting for the user; like the refresh generations they outlive
// routers and sign-outs, and belong to their container only.
extern const Provider<std::shared_ptr<PendingShareLink>> pendingShareLinkProvider;
extern const Provider<std::shared_ptr<PendingCompanionDestination>> pendingCompanionDestinationProvider;
// The router of the current session identity: a new router, started at its own initial location, whenever
// the identity record changes; the old one is disposed first. Its environment reads the session store, the
// bound intro guide and companion status and the pending links; every registered page is on it.
extern const Provider<std::shared_ptr<AppRouter>> routerRefProvider;
