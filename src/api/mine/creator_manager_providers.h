#pragma once

#include "api/mine/creator_manager_dashboard.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class CreatorManagerRepository;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<CreatorManagerRepository>> creatorManagerRepositoryProvider;
// Auto-disposed. The signed-in user's invitations and managed creators, loaded again for every session identity;
// signed out, the empty dashboard (quota 3) without a request. Whoever changes a delegation invalidates it.
extern const AsyncProvider<CreatorManagerDashboard> managedCreatorDashboardProvider;
