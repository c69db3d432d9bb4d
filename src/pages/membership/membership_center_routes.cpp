#include "pages/membership/membership_center_routes.h"

#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_center_page.h"
#include "pages/membership/membership_legal_document_page.h"
#include "pages/membership/membership_module_gate.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_center_state.h"
#include "viewmodels/membership/membership_module_gate_state.h"

#include <QPointer>

namespace {

// Whether the center is on the page the router shows (the gate around it counts).
bool membershipCenterShown(const AppRouter *router, const QWidget *page)
{
    const QWidget *shown = router ? router->currentPage() : nullptr;
    return shown && page && (shown == page || shown->isAncestorOf(page));
}

MembershipCenterPage::Navigation membershipCenterNavigation(
    QPointer<AppRouter> router, ProviderContainer *providers, QPointer<QWidget> page)
{
    MembershipCenterPage::Navigation navigation;
    navigation.back = [router, page] {
        if (!router || !page)
            return;
        if (membershipCenterShown(router, page) && router->canPopNow())
            router->pop();
        else
            router->go(QStringLiteral("/mine"));
    };
    navigation.open = [router, page](const QString &location) {
        if (router && page)
            fireAndForget(GuardedNavigation::pushGuarded(router->navigatorOf(page), location));
    };
    navigation.pushAndWait = [router, page](QString location) -> QCoro::Task<void> {
        if (!router || !page)
            co_return;
        co_await GuardedNavigation::pushGuarded(router->navigatorOf(page), std::move(location));
    };
    navigation.openTerms = [router, page, providers] {
        if (!router || !page)
            return;
        fireAndForget(GuardedNavigation::runGuardedModal(router->navigatorOf(page), [providers, page] {
            return MembershipLegalDocumentPage::show(*providers, page, MembershipPurchaseLegalType::terms);
        }));
    };
    navigation.routeCurrent = [router, page] { return !router || membershipCenterShown(router, page); };
    return navigation;
}

} // namespace

void MembershipCenterRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership"), [owner, providers](const RouteState &) -> QWidget * {
        return MembershipModuleGate::onRoute(owner->pageNavigation(),
            std::make_unique<MembershipModuleGateState>(*providers, false), [owner, providers]() -> QWidget * {
            auto *page = new MembershipCenterPage(std::make_unique<MembershipCenterState>(*providers));
            page->setNavigation(membershipCenterNavigation(owner, providers, page));
            return page;
        });
    });
}
