#include "pages/auth/onboarding_page_routes.h"

#include "pages/auth/complete_profile_page.h"
#include "pages/auth/intro_guide_page.h"
#include "pages/auth/select_interests_page.h"
#include "routes/app_router.h"

void OnboardingPageRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    QPointer<AppRouter> owner(&router);
    router.registerPage(QStringLiteral("/intro"), [providers](const RouteState &) { return new IntroGuidePage(*providers); });
    router.registerPage(QStringLiteral("/onboarding/profile"), [providers, owner](const RouteState &) {
        auto *page = new CompleteProfilePage(*providers);
        page->setNavigatorLookup([owner](QWidget *shown) { return owner ? owner->navigatorOf(shown) : nullptr; });
        return page;
    });
    router.registerPage(QStringLiteral("/onboarding/interests"), [providers, owner](const RouteState &) {
        auto *page = new SelectInterestsPage(*providers);
        page->setBackAction([owner] {
            if (owner)
                owner->pop();
        });
        return page;
    });
}
