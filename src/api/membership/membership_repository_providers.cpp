/*
 * Builds the three membership repositories on demand, each over the network client that the
 * provider watches through its Ref. Watching ties a repository to its client, so a replaced client
 * leads to a new repository instead of one that still holds the old connection.
 */
#include "api/membership/membership_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/membership/appearance_repository.h"
#include "api/membership/membership_module_repository.h"
#include "api/membership/membership_public_projection_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<MembershipModuleRepository>> membershipModuleRepositoryProvider(
    "membershipModuleRepositoryProvider", [](Ref &ref) {
        return std::make_shared<MembershipModuleRepository>(ref.watch(networkClientProvider));
    });

// The lambda's return type names the interface, so the network class that make_shared builds stays
// hidden from users.
const Provider<std::shared_ptr<MembershipPublicProjectionRepository>> membershipPublicProjectionRepositoryProvider(
    "membershipPublicProjectionRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MembershipPublicProjectionRepository> {
        return std::make_shared<NetworkMembershipPublicProjectionRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<AppearanceRepository>> appearanceRepositoryProvider(
    "appearanceRepositoryProvider", [](Ref &ref) -> std::shared_ptr<AppearanceRepository> {
        return std::make_shared<NetworkAppearanceRepository>(ref.watch(networkClientProvider));
    });
