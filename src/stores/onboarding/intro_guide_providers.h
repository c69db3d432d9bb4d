#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/onboarding/intro_guide_store.h"

#include <memory>

class IntroGuidePersistence;

// The completed version read at start-up; 1 by default (nothing to show when start-up installs nothing).
extern const Provider<int> initialIntroGuideVersionProvider;
// In-memory by default; start-up overrides it with the preferences persistence it read the version from.
extern const Provider<std::shared_ptr<IntroGuidePersistence>> introGuidePersistenceProvider;
// Kept for the whole process; the router watches its state.
extern const NotifierProvider<IntroGuideStore> introGuideStoreProvider;
