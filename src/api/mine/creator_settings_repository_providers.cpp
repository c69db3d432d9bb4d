/*
 * Builds the creator settings repository as its network implementation over the watched client;
 * callers depend only on the CreatorSettingsRepository interface.
 */
#include "api/mine/creator_settings_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/mine/network_creator_settings_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<CreatorSettingsRepository>> creatorSettingsRepositoryProvider(
    "creatorSettingsRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CreatorSettingsRepository> {
        return std::make_shared<NetworkCreatorSettingsRepository>(ref.watch(networkClientProvider));
    });
