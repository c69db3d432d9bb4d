/*
 * Builds the community repository on the network client; watching that provider, not just reading
 * it, is what replaces the repository when the client changes.
 */
#include "api/community/community_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/community/network_community_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<CommunityRepository>> communityRepositoryProvider(
    "communityRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CommunityRepository> {
        return std::make_shared<NetworkCommunityRepository>(ref.watch(networkClientProvider));
    });
