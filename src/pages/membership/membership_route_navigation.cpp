#include "pages/membership/membership_route_navigation.h"

#include "async/fire_and_forget.h"
#include "routes/app_router.h"

#include <QWidget>

namespace {

bool membershipPageShown(const AppRouter *router, const QWidget *page)
{
    const QWidget *shown = router ? router->currentPage() : nullptr;
    return shown && page && (shown == page || shown->isAncestorOf(page));
}

} // namespace

MembershipRouteNavigation membershipRouterNavigation(QPointer<AppRouter> router, QPointer<QWidget> page)
{
    MembershipRouteNavigation navigation;
    if (!router)
        return navigation;
    navigation.canPop = [router, page] { return membershipPageShown(router, page) && router->canPopNow(); };
    // The asking pop: a page that may refuse to be left (an unsent draft) is asked first.
    navigation.pop = [router, page] {
        if (membershipPageShown(router, page) && router->canPopNow())
            fireAndForget(router->askToPop());
    };
    navigation.openCenter = [router] {
        if (router)
            router->go(QStringLiteral("/membership"));
    };
    return navigation;
}
