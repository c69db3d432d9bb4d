/*
 * Builds the creator repository for one session and ties its life to that session. Each watched
 * value that changes retires the instance and builds another. On retirement the shared flag drops
 * and the token cancels running reads, while the session check handed to the repository turns down
 * later ones.
 */
#include "api/creator/creator_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/creator/network_creator_repository.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "providers/selection.h"

const Provider<std::shared_ptr<CreatorRepository>> creatorRepositoryProvider(
    "creatorRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CreatorRepository> {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        // Selecting the flag alone keeps other changes of the session state, such as the next
        // step, from cancelling reads.
        const bool authenticated
            = ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
        const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);

        CancelTokenPtr cancelToken = CancelToken::create();
        auto active = std::make_shared<bool>(true);
        // The flag falls before the token is cancelled, so whatever the cancelling sets off
        // already finds the session ended.
        ref.onDispose([active, cancelToken] {
            *active = false;
            cancelToken->cancel(QString::fromUtf16(NetworkCreatorRepository::kSessionEnded));
        });

        const Ref self = ref;
        auto sessionCheck = [self, active, identity, authenticated, barrierRaised] {
            // The build's own values come first: a repository built signed out or behind the
            // barrier refuses for its whole life.
            if (!*active || !authenticated || barrierRaised || !self.mounted())
                return false;
            // Reads the current values without subscribing, which catches a session that changed
            // before the rebuild has run.
            return self.read(sessionStoreProvider).isAuthenticated() && self.read(sessionIdentityProvider) == identity
                && !self.read(sessionTerminationBarrierProvider);
        };
        return std::make_shared<NetworkCreatorRepository>(
            ref.watch(networkClientProvider), std::move(sessionCheck), std::move(cancelToken));
    });
