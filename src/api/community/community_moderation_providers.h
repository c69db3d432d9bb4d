#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class CommunityModerationRepository;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<CommunityModerationRepository>> communityModerationRepositoryProvider;
// Whether the moderation and report-list entries show; loaded again for every session identity, never an error.
extern const AsyncProvider<bool> communityModerationEnabledProvider;
