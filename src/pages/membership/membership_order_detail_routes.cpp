#include "pages/membership/membership_order_detail_routes.h"

#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_order_detail_page.h"
#include "pages/membership/membership_purchase_progress_page.h"
#include "pages/membership/membership_route_navigation.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_order_detail_holder.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_progress_holder.h"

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

bool membershipOrderSignedIn(ProviderContainer &providers)
{
    const std::optional<QString> &user = providers.read(sessionIdentityProvider).userId;
    return user && !user->trimmed().isEmpty();
}

std::shared_ptr<MembershipOrderDetailHolder> membershipOrderDetailHolder(ProviderContainer &providers, const QString &orderId)
{
    return std::make_shared<MembershipOrderDetailHolder>(orderId, providers.read(membershipPurchaseRepositoryProvider),
        providers.read(membershipPurchaseControllerProvider.notifier()), membershipOrderSignedIn(providers));
}

std::shared_ptr<MembershipPurchaseProgressHolder> membershipProgressHolder(
    ProviderContainer &providers, const std::optional<QString> &orderId, bool returnToCenter)
{
    return std::make_shared<MembershipPurchaseProgressHolder>(orderId, returnToCenter,
        providers.read(membershipPurchaseRepositoryProvider), providers.read(membershipPurchaseControllerProvider.notifier()),
        membershipOrderSignedIn(providers));
}

QWidget *membershipProgressPage(QPointer<AppRouter> router, ProviderContainer *providers, const RouteState &state)
{
    const std::optional<QString> orderId = state.pathParameter(QStringLiteral("order_id"));
    const bool returnToCenter = state.queryValue(QStringLiteral("return_to_center")) == QStringLiteral("true");
    auto *page = new MembershipPurchaseProgressPage(membershipProgressHolder(*providers, orderId, returnToCenter));
    page->setNavigation(membershipOrderNavigation(router, page));
    // Another account or controller: a new holder, which starts over.
    providers->listen(page, membershipPurchaseControllerProvider.notifier(),
        [page, providers, orderId, returnToCenter](const auto &, const auto &) {
            page->setHolder(membershipProgressHolder(*providers, orderId, returnToCenter));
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
        auto *page = new MembershipOrderDetailPage(membershipOrderDetailHolder(*providers, orderId));
        page->setNavigation(membershipOrderNavigation(owner, page));
        providers->listen(page, membershipPurchaseControllerProvider.notifier(), [page, providers, orderId](const auto &, const auto &) {
            page->setHolder(membershipOrderDetailHolder(*providers, orderId));
        });
        return page;
    });
    router.registerPage(QStringLiteral("/membership/purchase-progress"), [owner, providers](const RouteState &state) -> QWidget * {
        return membershipProgressPage(owner, providers, state);
    });
    router.registerPage(QStringLiteral("/membership/purchase-progress/:order_id"),
        [owner, providers](const RouteState &state) -> QWidget * { return membershipProgressPage(owner, providers, state); });
}
