/*
 * Builds the view model for the current session identity, connects it to the follow events and
 * starts its first load before handing it out. The dispose and event callbacks hold it weakly, so
 * neither keeps it alive after the provider lets go.
 */
#include "viewmodels/discover/treasure_creators_providers.h"

#include "api/creator/creator_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "stores/creator/creator_follow_providers.h"

const NotifierProvider<TreasureCreatorsViewModel> treasureCreatorsViewModelProvider(
    "treasureCreatorsViewModelProvider", [](Ref &ref) {
        const SessionIdentity session = ref.watch(sessionIdentityProvider);
        const Ref self = ref;
        auto viewModel = std::make_shared<TreasureCreatorsViewModel>(
            ref.watch(creatorRepositoryProvider), session,
            [self] { return self.mounted() ? self.read(sessionIdentityProvider) : SessionIdentity { -1, std::nullopt }; },
            [self]() -> std::shared_ptr<CreatorFollowCoordinator> {
                return self.mounted() ? self.read(creatorFollowCoordinatorProvider.notifier()) : nullptr;
            });
        const std::weak_ptr<TreasureCreatorsViewModel> weak = viewModel;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->dispose();
        });
        // Registered before reload(), so an event that arrives during the first load is stored and
        // can be replayed on the loaded value.
        listenToCreatorFollowEvents(ref, [weak](const CreatorFollowEvent &event) {
            if (const auto built = weak.lock())
                built->followEventArrived(event);
        });
        fireAndForget(viewModel->reload());
        return viewModel;
    });
