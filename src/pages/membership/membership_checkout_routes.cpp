#include "pages/membership/membership_checkout_routes.h"

#include "constants/routes/route_state.h"
#include "pages/common/plain_text_page.h"
#include "pages/membership/membership_module_gate.h"
#include "routes/app_router.h"

#include <QPointer>

void MembershipCheckoutRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/purchase"), [owner, providers](const RouteState &) -> QWidget * {
        // Purchases are display-only on this desktop: the open module shows the plain page in the checkout's place.
        return MembershipModuleGate::onRoute(owner, *providers, [] { return new PlainTextPage(); }, false);
    });
}
