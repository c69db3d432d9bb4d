/*
 * Supplies the activity repository as its network implementation, over the watched network client;
 * a changed client therefore leads to a new repository.
 */
#include "api/activity/activity_providers.h"

#include "api/activity/activity_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ActivityRepository>> activityRepositoryProvider(
    "activityRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ActivityRepository> {
        return std::make_shared<NetworkActivityRepository>(ref.watch(networkClientProvider));
    });
