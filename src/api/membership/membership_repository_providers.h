/*
 * Declares the providers that hand out the module, public projection and appearance repositories.
 * Forward declarations are enough here, as the types appear only inside shared pointers.
 */
#pragma once

#include "providers/provider.h"

#include <memory>

class AppearanceRepository;
class MembershipModuleRepository;
class MembershipPublicProjectionRepository;

// Over the watched network client; rebuilt with the client.
extern const Provider<std::shared_ptr<MembershipModuleRepository>> membershipModuleRepositoryProvider;
extern const Provider<std::shared_ptr<MembershipPublicProjectionRepository>> membershipPublicProjectionRepositoryProvider;
extern const Provider<std::shared_ptr<AppearanceRepository>> appearanceRepositoryProvider;
