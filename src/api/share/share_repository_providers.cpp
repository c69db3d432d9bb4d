/*
 * Builds the share repository on the watched network client and hands it out as the interface,
 * hiding the network class.
 */
#include "api/share/share_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/share/network_share_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ShareRepository>> shareRepositoryProvider(
    "shareRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ShareRepository> {
        return std::make_shared<NetworkShareRepository>(ref.watch(networkClientProvider));
    });
