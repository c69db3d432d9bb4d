/*
 * Registers three onboarding pages with a router as factories that build a new page per call, the
 * last two with their own logout view model and with actions that reach back to the router through
 * a guarded pointer, so that they do nothing once the router is gone.
 */
#include "pages/auth/onboarding_page_routes.h"

#include "components/auth/onboarding_logout_button.h"
#include "pages/auth/complete_profile_page.h"
#include "pages/auth/intro_guide_page.h"
#include "pages/auth/select_interests_page.h"
#include "routes/app_router.h"
#include "viewmodels/auth/onboarding_logout_view_model.h"

void OnboardingPageRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    // The factories can run after this method has returned, so they capture pointers by value
    // instead of the reference parameters; the QPointer turns null when the router is destroyed.
    QPointer<AppRouter> owner(&router);
    // After a sign-out the onboarding screens replace the location rather than push.
    const auto go = [owner](const QString &location) {
        if (owner)
            owner->go(location);
    };
    router.registerPage(QStringLiteral("/intro"), [providers](const RouteState &) { return new IntroGuidePage(*providers); });
    router.registerPage(QStringLiteral("/onboarding/profile"), [providers, owner, go](const RouteState &) {
        auto *page = new CompleteProfilePage(*providers, std::make_shared<OnboardingLogoutViewModel>(*providers));
        page->logoutButton()->setGoAction(go);
        page->setNavigatorLookup([owner](QWidget *shown) { return owner ? owner->navigatorOf(shown) : nullptr; });
        return page;
    });
    router.registerPage(QStringLiteral("/onboarding/interests"), [providers, owner, go](const RouteState &) {
        auto *page = new SelectInterestsPage(*providers, std::make_shared<OnboardingLogoutViewModel>(*providers));
        page->logoutButton()->setGoAction(go);
        page->setBackAction([owner] {
            if (owner)
                owner->pop();
        });
        return page;
    });
}
