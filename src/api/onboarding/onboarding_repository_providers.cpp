/*
 * Provides the onboarding repository; its only watched dependency is the network client, so a
 * session change adds no rebuild of its own.
 */
#include "api/onboarding/onboarding_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/onboarding/onboarding_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<OnboardingRepository>> onboardingRepositoryProvider(
    "onboardingRepositoryProvider",
    [](Ref &ref) { return std::make_shared<OnboardingRepository>(ref.watch(networkClientProvider)); });
