#include "pages/membership/membership_route_navigation.h"

#include "async/fire_and_forget.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"

#include <QWidget>

MembershipRouteNavigation membershipRouterNavigation(QPointer<AppRouter> router, QPointer<QWidget> page)
{
    MembershipRouteNavigation navigation;
    if (!router)
        return navigation;
    // The router's one page navigation: the page is shown when it is the current page or lies inside it.
    const QPointer<PageNavigation> pages(router->pageNavigation());
    navigation.canPop = [pages, page] { return pages && pages->isCurrent(page) && pages->canPop(); };
    // The asking pop: a page that may refuse to be left (an unsent draft) is asked first.
    navigation.pop = [pages, page] {
        if (pages && pages->isCurrent(page) && pages->canPop())
            fireAndForget(pages->askToPop());
    };
    navigation.openCenter = [pages] {
        if (pages)
            pages->go(QStringLiteral("/membership"));
    };
    return navigation;
}
