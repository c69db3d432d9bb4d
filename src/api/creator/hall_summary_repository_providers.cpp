/*
 * Builds the hall summary repository for the current session identity. A new identity brings a new
 * repository, while the session check handed to it reads the barrier, the identity and the session
 * store afresh on each call. Disposal cancels what is still in flight.
 */
#include "api/creator/hall_summary_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/creator/hall_summary_repository.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<HallSummaryRepository>> hallSummaryRepositoryProvider(
    "hallSummaryRepositoryProvider", [](Ref &ref) -> std::shared_ptr<HallSummaryRepository> {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const Ref self = ref;
        // Read, not watched: the repository lives for its identity and checks the rest per request.
        auto sessionUsable = [self, identity] {
            // The mounted test comes first, so a check made after disposal answers false without
            // reading through the ref.
            return self.mounted() && !self.read(sessionTerminationBarrierProvider)
                && self.read(sessionIdentityProvider) == identity && self.read(sessionStoreProvider).isAuthenticated();
        };
        auto repository
            = std::make_shared<NetworkHallSummaryRepository>(ref.watch(networkClientProvider), std::move(sessionUsable));
        // Weak, so that the dispose callback does not itself keep the repository alive.
        const std::weak_ptr<NetworkHallSummaryRepository> weak = repository;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->cancelAll();
        });
        return repository;
    });
