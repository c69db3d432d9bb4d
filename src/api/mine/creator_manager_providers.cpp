/*
 * Wires the creator manager repository to the network client and derives the managed creators
 * dashboard from it. The dashboard load watches the session identity first and the repository
 * second, so a change in either one it has watched leads to a new load.
 */
#include "api/mine/creator_manager_providers.h"

#include "api/client/network_client_providers.h"
#include "api/mine/creator_manager_repository.h"
#include "api/mine/network_creator_manager_repository.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"

namespace {

// Takes Ref by value so that the coroutine frame owns it; a reference to the lambda's parameter
// would dangle once the load suspends.
QCoro::Task<CreatorManagerDashboard> loadManagedCreatorDashboard(Ref ref)
{
    // Watched before the early return, so that signing in later still triggers a reload.
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    if (!identity.userId || identity.userId->isEmpty())
        co_return CreatorManagerDashboard {};
    const std::shared_ptr<CreatorManagerRepository> repository = ref.watch(creatorManagerRepositoryProvider);
    auto loading = repository->fetchIncomingAndManaged();
    CreatorManagerDashboard dashboard = co_await std::move(loading);
    co_return dashboard;
}

} // namespace

const Provider<std::shared_ptr<CreatorManagerRepository>> creatorManagerRepositoryProvider(
    "creatorManagerRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CreatorManagerRepository> {
        return std::make_shared<NetworkCreatorManagerRepository>(ref.watch(networkClientProvider));
    });

constinit const AsyncProvider<CreatorManagerDashboard> managedCreatorDashboardProvider
    = AsyncProvider<CreatorManagerDashboard>::autoDispose(
        "managedCreatorDashboardProvider", [](Ref ref) { return loadManagedCreatorDashboard(std::move(ref)); });
