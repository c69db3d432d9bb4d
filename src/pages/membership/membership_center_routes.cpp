/*
 * Registers the "/membership" route with a factory that puts the center page behind the module
 * gate. The gate receives an inner factory, so the page, its state holder and its navigation are
 * built when that factory is called, not when the route is registered.
 */
#include "pages/membership/membership_center_routes.h"

#include "constants/routes/route_state.h"
#include "pages/membership/membership_center_page.h"
#include "pages/membership/membership_module_gate.h"
#include "pages/membership/membership_route_navigation.h"
#include "routes/app_router.h"
#include "viewmodels/membership/membership_center_state.h"
#include "viewmodels/membership/membership_module_gate_state.h"

#include <QPointer>

void MembershipCenterRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership"), [owner, providers](const RouteState &) -> QWidget * {
        return MembershipModuleGate::onRoute(owner->pageNavigation(),
            std::make_unique<MembershipModuleGateState>(*providers, false), [owner, providers]() -> QWidget * {
            auto *page = new MembershipCenterPage(std::make_unique<MembershipCenterState>(*providers));
            PageNavigation *navigation = owner ? owner->pageNavigation() : nullptr;
            // The opener takes the new page as an argument, so the page has to exist before its
            // navigation and terms callback can be set.
            const auto openLegal = membershipLegalDocumentOpener(navigation, *providers, page);
            page->setNavigation(navigation, [openLegal] { openLegal(MembershipPurchaseLegalType::terms); });
            return page;
        });
    });
}
