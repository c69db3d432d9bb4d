/*
 * Registers three membership routes, whose factories build a page on the current purchase
 * controller and pass it through one shared wiring step. That step gives the page its navigation
 * and legal openers and subscribes it to later controllers. The factories can run long after
 * registerPages() has returned, so they hold the router weakly and the container as a plain
 * pointer.
 */
#include "pages/membership/membership_restore_routes.h"

#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_legal_document_page.h"
#include "pages/membership/membership_restore_page.h"
#include "pages/membership/membership_route_navigation.h"
#include "pages/membership/membership_subscription_pages.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "viewmodels/membership/membership_account_label_provider.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include <QPointer>

namespace {

// The page on the session's controller, following a new one (another account or network client).
template<class Page> Page *restoreRoutesPage(Page *page, QPointer<AppRouter> router, ProviderContainer *providers)
{
    // If the router is gone, the page is still built, with a null navigation.
    PageNavigation *navigation = router ? router->pageNavigation() : nullptr;
    const QPointer<QWidget> shown(page);
    page->setNavigation(navigation, membershipLegalDocumentOpener(navigation, *providers, page),
        [shown, providers](MembershipLegalLink link) {
            // The opener is stored and may be called late, so the page is checked through a
            // QPointer before it is used.
            if (shown)
                fireAndForget(openMembershipLegalLink(shown, *providers, link));
        });
    // The factory reads the controller only once. Without this subscription the page would stay on
    // the old one after a change.
    providers->listen(page, membershipPurchaseControllerProvider.notifier(),
        [page](const auto &, const std::shared_ptr<MembershipPurchaseController> &next) { page->setController(next); });
    return page;
}

} // namespace

void MembershipRestoreRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/restore"), [owner, providers](const RouteState &) -> QWidget * {
        auto *page = new RestorePurchasesPage(providers->read(membershipPurchaseControllerProvider.notifier()),
            [providers] { return providers->read(membershipAccountLabelProvider); });
        // The label has its own provider and can change while the controller stays the same. The
        // new value is ignored here, because the page reads it again through the function it was
        // given.
        providers->listen(page, membershipAccountLabelProvider,
            [page](const auto &, const std::optional<QString> &) { page->accountLabelChanged(); });
        return restoreRoutesPage(page, owner, providers);
    });
    router.registerPage(QStringLiteral("/membership/subscription"), [owner, providers](const RouteState &) -> QWidget * {
        return restoreRoutesPage(
            new SubscriptionManagementPage(providers->read(membershipPurchaseControllerProvider.notifier())), owner, providers);
    });
    router.registerPage(QStringLiteral("/membership/intervals"), [owner, providers](const RouteState &) -> QWidget * {
        return restoreRoutesPage(
            new MembershipIntervalsPage(providers->read(membershipPurchaseControllerProvider.notifier())), owner, providers);
    });
}
