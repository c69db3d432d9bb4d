#include "pages/membership/membership_order_detail_routes.h"

#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_order_detail_page.h"
#include "pages/membership/membership_purchase_progress_page.h"
#include "pages/membership/membership_route_navigation.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_order_detail_state.h"
#include "viewmodels/membership/membership_order_screen_holders.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"

#include <QPointer>

namespace {

MembershipOrderNavigation membershipOrderNavigation(QPointer<AppRouter> router, QPointer<QWidget> page)
{
    MembershipOrderNavigation navigation;
    navigation.back = membershipRouterNavigation(router, page);
    navigation.open = [router, page](const QString &location) {
        if (router && page)
            fireAndForget(GuardedNavigation::pushGuarded(router->navigatorOf(page), location));
    };
    navigation.isCurrent = [router, page] { return router && page && router->currentPage() == page; };
    return navigation;
}

QWidget *membershipProgressPage(QPointer<AppRouter> router, ProviderContainer *providers, const RouteState &state)
{
    const std::optional<QString> orderId = state.pathParameter(QStringLiteral("order_id"));
    const bool returnToCenter = state.queryValue(QStringLiteral("return_to_center")) == QStringLiteral("true");
    auto *page = new MembershipPurchaseProgressPage(MembershipOrderScreenHolders::progress(*providers, orderId, returnToCenter));
    page->setNavigation(membershipOrderNavigation(router, page));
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
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/orders/:order_id"), [owner, providers](const RouteState &state) -> QWidget * {
        const QString orderId = state.pathParameter(QStringLiteral("order_id")).value_or(QString());
        auto *page = new MembershipOrderDetailPage(MembershipOrderScreenHolders::detail(*providers, orderId));
        page->setNavigation(membershipOrderNavigation(owner, page));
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
