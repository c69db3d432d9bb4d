/*
 * Builds a hall of fame for each key and ties it to the session, the follow events and the life of
 * its provider. The builder connects the callbacks first and only then starts loading, or refuses
 * to when the key's session is no longer the current one. The callbacks hold weak pointers, so
 * they do not prolong the view model's life.
 */
#include "viewmodels/hall/hall_of_fame_providers.h"

#include "api/creator/creator_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "stores/creator/creator_follow_providers.h"

// The presence flags keep a missing category or user id apart from one that equals the fallback.
// Only fields of the key go in, so equal keys hash alike.
size_t qHash(const HallOfFameProviderKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.initialCategory.has_value(), key.initialCategory.value_or(QString()),
        key.session.generation, key.session.userId.has_value(), key.session.userId.value_or(QString()));
}

const NotifierProviderFamily<HallOfFameViewModel, HallOfFameProviderKey> hallOfFameViewModelProvider(
    "hallOfFameViewModelProvider", [](Ref &ref, const HallOfFameProviderKey &key) {
        // Copied because the accessor below runs long after the builder's reference parameter has
        // ended.
        const Ref self = ref;
        HallOfFameViewModel::Dependencies dependencies;
        dependencies.repository = ref.watch(creatorRepositoryProvider);
        dependencies.followCoordinator = [self]() -> std::shared_ptr<CreatorFollowCoordinator> {
            // Looked up at each call; once the provider is unmounted the answer is null, which the
            // follow write accepts.
            return self.mounted() ? self.read(creatorFollowCoordinatorProvider.notifier()) : nullptr;
        };
        auto viewModel = std::make_shared<HallOfFameViewModel>(key.initialCategory, key.session, dependencies);
        const std::weak_ptr<HallOfFameViewModel> weak = viewModel;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->dispose();
        });
        // Registered before loading starts, so a session change during the first load reaches the
        // view model.
        ref.listen(sessionIdentityProvider, [weak](const SessionIdentity &identity) {
            if (const auto built = weak.lock())
                built->sessionChanged(identity);
        });
        listenToCreatorFollowEvents(ref, [weak](const CreatorFollowEvent &event) {
            if (const auto built = weak.lock())
                built->followEventArrived(event);
        });
        // Rebuilt after a session change (its repository changed), a hall of the old identity must not read the
        // new account's creators.
        if (ref.read(sessionIdentityProvider) == key.session)
            fireAndForget(viewModel->start());
        else
            viewModel->refuseEndedSession();
        return viewModel;
    });
