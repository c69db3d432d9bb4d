#pragma once

class AppRouter;
class ProviderContainer;

// Plugs the intro guide and the two onboarding screens into a router ("/intro", "/onboarding/profile",
// "/onboarding/interests"). The root view calls it for every router it builds; the container outlives them.
class OnboardingPageRoutes final {
public:
    OnboardingPageRoutes() = delete;

    static void registerPages(AppRouter &router, ProviderContainer &container);
};
