/*
 * Registers the order detail page and the purchase progress page with the router. Each route's
 * factory takes its parameters from the RouteState, asks MembershipOrderScreenHolders for a state
 * holder, builds the page around it and hands it the router's navigation. It then listens to the
 * purchase controller's notifier, and a change there gives the existing page a new holder made
 * from the same parameters, so the page widget itself is not rebuilt.
 */
#include "pages/membership/membership_order_detail_routes.h"

#include "constants/routes/route_state.h"
#include "pages/membership/membership_order_detail_page.h"
#include "pages/membership/membership_purchase_progress_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "viewmodels/membership/membership_order_detail_state.h"
#include "viewmodels/membership/membership_order_screen_holders.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"

#include <QPointer>

namespace {

// Serves both progress routes: without "/:order_id" the optional stays empty and is passed on that
// way. Only the exact text "true" sets the return flag, so "1" or "TRUE" counts as false.
QWidget *membershipProgressPage(QPointer<AppRouter> router, ProviderContainer *providers, const RouteState &state)
{
    const std::optional<QString> orderId = state.pathParameter(QStringLiteral("order_id"));
    const bool returnToCenter = state.queryValue(QStringLiteral("return_to_center")) == QStringLiteral("true");
    auto *page = new MembershipPurchaseProgressPage(MembershipOrderScreenHolders::progress(*providers, orderId, returnToCenter));
    page->setNavigation(router ? router->pageNavigation() : nullptr);
    // Another account or controller: a new holder, which starts over.
    providers->listen(page, membershipPurchaseControllerProvider.notifier(),
        [page, providers, orderId, returnToCenter](const auto &, const auto &) {
            page->setHolder(MembershipOrderScreenHolders::progress(*providers, orderId, returnToCenter));
        });
    return page;
}

} // namespace

void MembershipOrderDetailRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The factories run long after this function returns. The router is therefore held weakly, and
    // a page built once it is gone gets null navigation.
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/orders/:order_id"), [owner, providers](const RouteState &state) -> QWidget * {
        // A missing parameter becomes an empty order number, unlike on the progress routes, where
        // it stays absent.
        const QString orderId = state.pathParameter(QStringLiteral("order_id")).value_or(QString());
        auto *page = new MembershipOrderDetailPage(MembershipOrderScreenHolders::detail(*providers, orderId));
        page->setNavigation(owner ? owner->pageNavigation() : nullptr);
        providers->listen(page, membershipPurchaseControllerProvider.notifier(), [page, providers, orderId](const auto &, const auto &) {
            page->setHolder(MembershipOrderScreenHolders::detail(*providers, orderId));
        });
        return page;
    });
    router.registerPage(QStringLiteral("/membership/purchase-progress"), [owner, providers](const RouteState &state) -> QWidget * {
        return membershipProgressPage(owner, providers, state);
    });
    router.registerPage(QStringLiteral("/membership/purchase-progress/:order_id"),
        [owner, providers](const RouteState &state) -> QWidget * { return membershipProgressPage(owner, providers, state); });
}
