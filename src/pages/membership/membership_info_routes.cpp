/*
 * Registers builders for three membership pages with the router. Each call of a builder makes a
 * new page and gives it the router's navigation; the two information pages go through one
 * template, while the price list also follows a provider. The builders may run long after
 * registration, so they hold the router weakly and reach the container by pointer.
 */
#include "pages/membership/membership_info_routes.h"

#include "constants/routes/route_state.h"
#include "pages/membership/membership_information_pages.h"
#include "pages/membership/membership_price_list_page.h"
#include "pages/membership/membership_route_navigation.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "viewmodels/membership/membership_display_catalog_store.h"

#include <QPointer>

namespace {

// Page needs a default constructor and the setNavigation of MembershipInformationPage. If the
// router is gone the page is still built, with a null navigation.
template<class Page> QWidget *membershipInformationPage(QPointer<AppRouter> router, ProviderContainer *providers)
{
    auto *page = new Page;
    PageNavigation *navigation = router ? router->pageNavigation() : nullptr;
    // The opener takes the page itself, so the page has to be made first.
    const auto openLegal = membershipLegalDocumentOpener(navigation, *providers, page);
    page->setNavigation(navigation, [openLegal] { openLegal(MembershipPurchaseLegalType::terms); });
    return page;
}

} // namespace

void MembershipInfoRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/prices"), [owner, providers](const RouteState &) -> QWidget * {
        // The page starts on the store read here; the listener below swaps in later ones.
        auto *page = new MembershipPriceListPage(providers->read(membershipDisplayCatalogStoreProvider.notifier()));
        page->setNavigation(owner ? owner->pageNavigation() : nullptr);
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
