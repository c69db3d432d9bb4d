#include "pages/membership/membership_info_routes.h"

#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_information_pages.h"
#include "pages/membership/membership_legal_document_page.h"
#include "pages/membership/membership_price_list_page.h"
#include "pages/membership/membership_route_navigation.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_display_catalog_store.h"

#include <QPointer>

namespace {

// A guarded push from the page's own navigator.
std::function<void(const QString &)> membershipGuardedOpen(QPointer<AppRouter> router, QPointer<QWidget> page)
{
    return [router, page](const QString &location) {
        if (router && page)
            fireAndForget(GuardedNavigation::pushGuarded(router->navigatorOf(page), location));
    };
}

MembershipInformationNavigation membershipInformationNavigation(
    QPointer<AppRouter> router, ProviderContainer *providers, QPointer<QWidget> page)
{
    MembershipInformationNavigation navigation;
    navigation.back = membershipRouterNavigation(router, page);
    navigation.open = membershipGuardedOpen(router, page);
    navigation.openTerms = [router, page, providers] {
        if (!router || !page)
            return;
        fireAndForget(GuardedNavigation::runGuardedModal(router->navigatorOf(page), [providers, page] {
            return MembershipLegalDocumentPage::show(*providers, page, MembershipPurchaseLegalType::terms);
        }));
    };
    return navigation;
}

template<class Page> QWidget *membershipInformationPage(QPointer<AppRouter> router, ProviderContainer *providers)
{
    auto *page = new Page({});
    page->setNavigation(membershipInformationNavigation(router, providers, page));
    return page;
}

} // namespace

void MembershipInfoRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/prices"), [owner, providers](const RouteState &) -> QWidget * {
        auto *page = new MembershipPriceListPage(providers->read(membershipDisplayCatalogStoreProvider.notifier()), {});
        page->setNavigation({ membershipRouterNavigation(owner, page), membershipGuardedOpen(owner, page) });
        // A new store (another network client) replaces the one the page follows.
        providers->listen(page, membershipDisplayCatalogStoreProvider.notifier(),
            [page](const auto &, const std::shared_ptr<MembershipDisplayCatalogStore> &next) { page->setStore(next); });
        return page;
    });
    router.registerPage(QStringLiteral("/membership/introduction"), [owner, providers](const RouteState &) -> QWidget * {
        return membershipInformationPage<MembershipServiceIntroductionPage>(owner, providers);
    });
    router.registerPage(QStringLiteral("/membership/benefits"), [owner, providers](const RouteState &) -> QWidget * {
        return membershipInformationPage<MembershipBenefitsInformationPage>(owner, providers);
    });
}
