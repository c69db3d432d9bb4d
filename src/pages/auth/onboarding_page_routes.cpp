#include "pages/auth/onboarding_page_routes.h"

#include "pages/auth/intro_guide_page.h"
#include "routes/app_router.h"

void OnboardingPageRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/intro"), [providers](const RouteState &) { return new IntroGuidePage(*providers); });
}
