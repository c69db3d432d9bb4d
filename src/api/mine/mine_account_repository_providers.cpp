/*
 * Builds the network-backed account repository on the shared network client and exposes it only as
 * MineAccountRepository, so callers depend on the interface.
 */
#include "api/mine/mine_account_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/mine/network_mine_account_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<MineAccountRepository>> mineAccountRepositoryProvider(
    "mineAccountRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MineAccountRepository> {
        return std::make_shared<NetworkMineAccountRepository>(ref.watch(networkClientProvider));
    });
