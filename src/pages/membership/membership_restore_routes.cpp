#include "pages/membership/membership_restore_routes.h"

#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_legal_document_page.h"
#include "pages/membership/membership_restore_page.h"
#include "pages/membership/membership_route_navigation.h"
#include "pages/membership/membership_subscription_pages.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_account_label_provider.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include <QPointer>

namespace {

MembershipControllerPageNavigation restoreRoutesNavigation(
    QPointer<AppRouter> router, ProviderContainer *providers, QPointer<QWidget> page)
{
    MembershipControllerPageNavigation navigation;
    navigation.back = membershipRouterNavigation(router, page);
    navigation.open = [router, page](const QString &location) {
        if (router && page)
            fireAndForget(GuardedNavigation::pushGuarded(router->navigatorOf(page), location));
    };
    navigation.openLegal = [router, page, providers](MembershipPurchaseLegalType document) {
        if (!router || !page)
            return;
        fireAndForget(GuardedNavigation::runGuardedModal(router->navigatorOf(page), [providers, page, document] {
            return MembershipLegalDocumentPage::show(*providers, page, document);
        }));
    };
    navigation.openLink = [page, providers](MembershipLegalLink link) {
        if (page)
            fireAndForget(openMembershipLegalLink(page, *providers, link));
    };
    return navigation;
}

// The page on the session's controller, following a new one (another account or network client).
template<class Page> Page *restoreRoutesPage(Page *page, QPointer<AppRouter> router, ProviderContainer *providers)
{
    page->setNavigation(restoreRoutesNavigation(router, providers, page));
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
