#pragma once

#include "providers/provider.h"

#include <memory>

class CommunityRepository;

// Rebuilt only with the network client: the repository holds no account data.
extern const Provider<std::shared_ptr<CommunityRepository>> communityRepositoryProvider;
