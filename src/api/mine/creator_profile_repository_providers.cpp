/*
 * Builds the creator profile repository as a NetworkMineAccountRepository over the watched network
 * client; callers see only the CreatorProfileRepository interface.
 */
#include "api/mine/creator_profile_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/mine/network_mine_account_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<CreatorProfileRepository>> creatorProfileRepositoryProvider(
    "creatorProfileRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CreatorProfileRepository> {
        return std::make_shared<NetworkMineAccountRepository>(ref.watch(networkClientProvider));
    });
