#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/onboarding/onboarding_view_model.h"

#include <functional>
#include <memory>

class OnboardingAvatarStore;
class PreferencesStore;

// The preferences the avatar drafts live in: a private in-memory store by default; start-up overrides it with the
// opened process preferences.
extern const Provider<std::shared_ptr<PreferencesStore>> onboardingPreferencesProvider;
extern const Provider<std::shared_ptr<OnboardingAvatarStore>> onboardingAvatarStoreProvider;
// Kept for the process; the sign-out sequence invalidates it, which disposes the holder, and the next reader gets a
// fresh one with an empty draft.
extern const NotifierProvider<OnboardingViewModel> onboardingViewModelProvider;
