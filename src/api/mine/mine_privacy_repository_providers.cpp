/*
 * Builds the network-backed privacy repository on the shared network client and exposes it only as
 * MinePrivacyRepository, so callers depend on the interface.
 */
#include "api/mine/mine_privacy_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/mine/network_mine_privacy_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<MinePrivacyRepository>> minePrivacyRepositoryProvider(
    "minePrivacyRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MinePrivacyRepository> {
        return std::make_shared<NetworkMinePrivacyRepository>(ref.watch(networkClientProvider));
    });
