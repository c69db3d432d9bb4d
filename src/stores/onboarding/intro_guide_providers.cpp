/*
 * Wires the guide's store to its starting version and its persistence, with defaults that need no
 * storage.
 */
#include "stores/onboarding/intro_guide_providers.h"

#include "stores/onboarding/intro_guide_persistence.h"

const Provider<int> initialIntroGuideVersionProvider("initialIntroGuideVersionProvider", [](Ref &) { return 1; });

const Provider<std::shared_ptr<IntroGuidePersistence>> introGuidePersistenceProvider("introGuidePersistenceProvider",
    [](Ref &) -> std::shared_ptr<IntroGuidePersistence> { return std::make_shared<MemoryIntroGuidePersistence>(); });

const NotifierProvider<IntroGuideStore> introGuideStoreProvider("introGuideStoreProvider", [](Ref &ref) {
    // The lambda outlives this call, so it holds its own Ref instead of the reference parameter.
    const Ref self = ref;
    return std::make_shared<IntroGuideStore>(
        ref.read(initialIntroGuideVersionProvider), [self] { return self.read(introGuidePersistenceProvider); });
});
