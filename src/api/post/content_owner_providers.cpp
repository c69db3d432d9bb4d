/*
 * Gives the container the repository through which authors delete their own content, built over
 * the network client that it watches.
 */
#include "api/post/content_owner_providers.h"

#include "api/client/network_client_providers.h"
#include "api/post/network_content_owner_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ContentOwnerRepository>> contentOwnerRepositoryProvider(
    "contentOwnerRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ContentOwnerRepository> {
        return std::make_shared<NetworkContentOwnerRepository>(ref.watch(networkClientProvider));
    });
