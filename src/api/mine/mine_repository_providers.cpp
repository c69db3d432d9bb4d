/*
 * Builds the network-backed profile repository on the shared network client and exposes it only as
 * MineRepository, so callers depend on the interface.
 */
#include "api/mine/mine_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/mine/network_mine_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<MineRepository>> mineRepositoryProvider(
    "mineRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MineRepository> {
        return std::make_shared<NetworkMineRepository>(ref.watch(networkClientProvider));
    });
