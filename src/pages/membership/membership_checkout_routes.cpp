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
        auto *gate = new MembershipModuleGate(*providers, [] { return new PlainTextPage(); }, false);
        gate->setNavigatorLookup([owner](QWidget *shown) { return owner ? owner->navigatorOf(shown) : nullptr; });
        const QPointer<MembershipModuleGate> page(gate);
        gate->setBackNavigation([owner, page] { return owner && page && owner->currentPage() == page; },
            [owner, page] {
                if (owner && page && owner->currentPage() == page)
                    owner->pop();
            },
            [owner] {
                if (owner)
                    owner->go(QStringLiteral("/membership"));
            });
        return gate;
    });
}
