/*
 * Puts the network implementation behind the CoboIdRepository interface; ref.watch, rather than a
 * one-time read, ties the repository to its client.
 */
#include "api/profile/cobo_id_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/profile/network_cobo_id_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<CoboIdRepository>> coboIdRepositoryProvider(
    "coboIdRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CoboIdRepository> {
        return std::make_shared<NetworkCoboIdRepository>(ref.watch(networkClientProvider));
    });
