/*
 * Puts the network implementation behind the PublicUserProfileRepository interface; ref.watch
 * makes the repository depend on the current client, so it is not left holding a replaced one.
 */
#include "api/profile/public_user_profile_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/profile/network_public_user_profile_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<PublicUserProfileRepository>> publicUserProfileRepositoryProvider(
    "publicUserProfileRepositoryProvider", [](Ref &ref) -> std::shared_ptr<PublicUserProfileRepository> {
        return std::make_shared<NetworkPublicUserProfileRepository>(ref.watch(networkClientProvider));
    });
