/*
 * Connects the home tab to the session, the stores and the change streams through providers. The
 * session store is narrowed to a key of generation and user id; that key picks the view model and
 * resets the refresh indicator. The view model receives closures that read other providers at the
 * moment of the call, so of its dependencies only the repository is watched. Disposal, follow
 * events and homepage changes reach it through callbacks registered before its build starts.
 */
#include "viewmodels/home/home_view_model_providers.h"

#include "api/home/home_repository_providers.h"
#include "async/fire_and_forget.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/changes/entity_change.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/creator/creator_profile_change.h"
#include "stores/home/home_content_cache_providers.h"
#include "stores/post/post_interaction_providers.h"

const Provider<HomeSessionKey> homeSessionKeyProvider("homeSessionKeyProvider", [](Ref &ref) {
    return ref.watch(select(sessionStoreProvider,
        [](const SessionState &state) { return HomeSessionKey { state.generation, state.userId }; }));
});

// The key is watched only for its effect: a new key reruns this factory, which replaces the
// controller and any indicator left by the previous session.
const NotifierProvider<HomeRefreshStatusController> homeRefreshStatusProvider(
    "homeRefreshStatusProvider", [](Ref &ref) {
        (void)ref.watch(homeSessionKeyProvider);
        return std::make_shared<HomeRefreshStatusController>();
    });

const Provider<std::optional<qint64>> homeViewerCreatorIdProvider(
    "homeViewerCreatorIdProvider", [](Ref &ref) -> std::optional<qint64> {
        const SessionState session = ref.watch(sessionStoreProvider);
        const std::optional<QNUser> user = ref.watch(qnCurrentUserProvider);
        // Session and user come from two providers that may disagree for a moment. Requiring equal
        // ids keeps one account's creator id from being used for another.
        if (!session.isAuthenticated() || !user || !session.userId || user->id != *session.userId)
            return std::nullopt;
        bool parsed = false;
        // A missing id fails to parse and "12" gives 12; "0" and "-3" do parse, so the range check
        // below has to refuse them.
        const qint64 creatorId = user->creatorId.value_or(QString()).toLongLong(&parsed);
        if (!parsed || creatorId <= 0)
            return std::nullopt;
        return creatorId;
    });

const NotifierProviderFamily<HomeViewModel, HomeSessionKey> homeViewModelProvider(
    "homeViewModelProvider", [](Ref &ref, const HomeSessionKey &key) {
        // The closures outlive this call, so they capture a copy of the ref and not the reference
        // parameter. Each asks mounted() before reading, because they may still be called after
        // the provider was disposed.
        const Ref self = ref;
        HomeViewModel::Dependencies deps;
        deps.repository = ref.watch(homeRepositoryProvider);
        deps.cache = [self]() -> std::shared_ptr<HomeContentCacheStore> {
            return self.mounted() ? self.read(homeContentCacheStoreProvider) : nullptr;
        };
        deps.currentKey = [self]() -> HomeSessionKey {
            // A retired view model sees a key no live session has.
            return self.mounted() ? self.read(homeSessionKeyProvider) : HomeSessionKey { -1, std::nullopt };
        };
        // Once unmounted this answers true, as during a sign-out, while authenticated below
        // answers false: both fallbacks tell the view model to stop.
        deps.terminationBarrierRaised
            = [self] { return !self.mounted() || self.read(sessionTerminationBarrierProvider); };
        deps.authenticated = [self] { return self.mounted() && self.read(sessionStoreProvider).isAuthenticated(); };
        deps.viewerCreatorId = [self]() -> std::optional<qint64> {
            return self.mounted() ? self.read(homeViewerCreatorIdProvider) : std::nullopt;
        };
        deps.followCoordinator = [self]() -> std::shared_ptr<CreatorFollowCoordinator> {
            return self.mounted() ? self.read(creatorFollowCoordinatorProvider.notifier()) : nullptr;
        };
        deps.interactions = [self]() -> std::shared_ptr<PostInteractionCoordinator> {
            return self.mounted() ? self.read(postInteractionCoordinatorProvider.notifier()) : nullptr;
        };
        deps.refreshStatus = [self]() -> std::shared_ptr<HomeRefreshStatusController> {
            return self.mounted() ? self.read(homeRefreshStatusProvider.notifier()) : nullptr;
        };
        auto viewModel = std::make_shared<HomeViewModel>(key, std::move(deps));
        // The callbacks hold the view model weakly, so registering them does not extend its life.
        // Disposal still calls dispose() explicitly, since another holder may keep the object
        // alive.
        const std::weak_ptr<HomeViewModel> weak = viewModel;
        ref.onDispose([weak] {
            if (const auto built = weak.lock())
                built->dispose();
        });
        listenToCreatorFollowEvents(ref, [weak](const CreatorFollowEvent &event) {
            if (const auto built = weak.lock())
                built->creatorFollowChanged(event);
        });
        // The feed shows the own creator's homepage: a change of it saved elsewhere reads the feed again.
        listenToEntityChanges(ref, [self](const EntityChange &change) {
            // Invalidation reruns the factory, which gives a new view model and a new build; the
            // old one is ended through onDispose.
            if (CreatorProfileChange::isHomepage(change) && self.mounted())
                self.invalidateSelf();
        });
        fireAndForget(viewModel->build());
        return viewModel;
    });

// Reading the notifier is enough, since creating the family member starts its build; the page
// later finds the same member under the same key. The location is compared whole, so "/home?tab=1"
// preloads nothing.
void preloadHomeForRoute(ProviderContainer &container, const QString &location)
{
    if (location != QLatin1String("/home"))
        return;
    const SessionState session = container.read(sessionStoreProvider);
    if (!session.isAuthenticated() || session.nextStep == QStringLiteral("complete_profile"))
        return;
    if (container.read(sessionTerminationBarrierProvider))
        return;
    (void)container.read(homeViewModelProvider(container.read(homeSessionKeyProvider)).notifier());
}
