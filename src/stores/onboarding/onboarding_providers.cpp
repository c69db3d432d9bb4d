/*
 * Assembles the onboarding view model from its collaborators and ties its end to that of its
 * provider. The avatar store is built over the preferences provider and the configured server. The
 * user manager and avatar store are fetched once, while the repositories and the session store are
 * fetched through the container at each use.
 */
#include "stores/onboarding/onboarding_providers.h"

#include "api/interests/interest_catalog_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/onboarding/onboarding_repository_providers.h"
#include "config/app_config.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_avatar_store.h"

#include <QRandomGenerator>

const Provider<std::shared_ptr<PreferencesStore>> onboardingPreferencesProvider("onboardingPreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<OnboardingAvatarStore>> onboardingAvatarStoreProvider(
    "onboardingAvatarStoreProvider", [](Ref &ref) {
        // The opener handed to the store returns this captured pointer each time, so its drafts go
        // to the preferences this build received.
        auto preferences = ref.watch(onboardingPreferencesProvider);
        const AppConfig &config = AppConfig::current();
        return std::make_shared<OnboardingAvatarStore>(
            [preferences] { return preferences; }, config.environment, config.apiBaseUrl());
    });

const NotifierProvider<OnboardingViewModel> onboardingViewModelProvider("onboardingViewModelProvider", [](Ref &ref) {
    // The container outlives the holder; repositories are looked up when used so a rebuilt client is picked up.
    ProviderContainer *container = &ref.container();
    OnboardingViewModelDependencies dependencies;
    dependencies.userManager = ref.read(qnUserManagerProvider);
    dependencies.avatarStore = ref.read(onboardingAvatarStoreProvider);
    dependencies.imageUploads = [container] { return container->read(imageUploadRepositoryProvider); };
    dependencies.repository = [container] { return container->read(onboardingRepositoryProvider); };
    dependencies.sessionStore = [container] { return container->read(sessionStoreProvider.notifier()); };
    // Run by the view model after a completed onboarding; it announces on the change bus that the
    // interest options are stale.
    dependencies.refreshInterestOptions = [container] {
        StaleChange::publish(*container->read(entityChangeBusProvider), kInterestOptionsKind);
    };
    // bounded(bound) excludes its argument: for the 12 presets the result is 0 to 11, a valid list
    // index.
    dependencies.randomIndex = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    auto holder = std::make_shared<OnboardingViewModel>(std::move(dependencies));
    // The callback holds a weak pointer, so it does not itself keep the holder alive. dispose()
    // makes flows still suspended in the holder stop at their next owner check.
    ref.onDispose([weak = std::weak_ptr<OnboardingViewModel>(holder)] {
        if (const auto disposed = weak.lock())
            disposed->dispose();
    });
    return holder;
});
