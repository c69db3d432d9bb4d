/*
 * Ties each coordinator to one build of the provider. Watching the identity makes a new identity
 * start a new build, and the ended build disposes its own coordinator, which by then also sees a
 * null identity instead of the new one.
 */
#include "stores/post/post_interaction_providers.h"

#include "api/feed/feed_repository_providers.h"
#include "platform/session/session_providers.h"

const NotifierProvider<PostInteractionCoordinator> postInteractionCoordinatorProvider(
    "postInteractionCoordinatorProvider", [](Ref &ref) {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const Ref self = ref;
        auto coordinator = std::make_shared<PostInteractionCoordinator>(
            ref.read(feedRepositoryProvider), identity, [self, identity] {
                // Once this build is over the coordinator serves nobody; a null user id never equals a live one.
                return self.mounted() ? self.read(sessionIdentityProvider) : SessionIdentity { -1, std::nullopt };
            });
        // Held weakly, so the dispose callback does not itself keep the coordinator alive.
        const std::weak_ptr<PostInteractionCoordinator> weak = coordinator;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->dispose();
        });
        return coordinator;
    });
