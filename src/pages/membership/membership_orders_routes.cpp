/*
 * Registers a factory that builds a new history page on each call and ignores the route state; the
 * page gets a guarded router pointer and the container by reference.
 */
#include "pages/membership/membership_orders_routes.h"

#include "constants/routes/route_state.h"
#include "pages/membership/membership_order_pages.h"
#include "routes/app_router.h"

#include <QPointer>

void MembershipOrdersRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/orders"), [owner, providers](const RouteState &) -> QWidget * {
        return new MembershipPurchaseHistoryPage(*providers, owner);
    });
}
