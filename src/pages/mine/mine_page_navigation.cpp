/*
 * Binds a page's ways of moving to the shared page navigation, through callbacks that hold that
 * navigation weakly. The page is read from a shared cell when a callback runs, so the callbacks
 * can be made before the page exists and the cell filled afterwards. Once the owner is gone they
 * do nothing, or give a null navigator.
 */
#include "pages/mine/mine_page_navigation.h"

#include "utils/page_navigation.h"
#include "utils/route_navigator.h"

QPointer<RouteNavigator> MinePageNavigation::navigatorNow() const
{
    return QPointer<RouteNavigator>(navigator ? navigator() : nullptr);
}

void MinePageNavigation::close(const QVariant &result) const
{
    if (pop)
        pop(result);
}

MinePageNavigation MinePageNavigation::ofRouterPage(
    QPointer<PageNavigation> owner, std::shared_ptr<QPointer<QWidget>> page)
{
    MinePageNavigation navigation;
    // The shared cell itself must not be null, because it is dereferenced unchecked; just the
    // pointer inside it may be.
    navigation.navigator = [owner, page]() -> RouteNavigator * { return owner && *page ? owner->navigatorOf(*page) : nullptr; };
    navigation.pop = [owner, page](const QVariant &result) {
        if (owner && *page)
            owner->popIfCurrent(*page, result);
    };
    navigation.leave = [owner, page] {
        if (owner && *page)
            owner->leave(*page);
    };
    // Needs no page, so it works while the cell is still empty.
    navigation.go = [owner](const QString &location) {
        if (owner)
            owner->go(location);
    };
    navigation.replace = [owner, page](const QString &location, const QVariant &extra) {
        if (owner && *page)
            owner->replaceIfCurrent(*page, location, extra);
    };
    return navigation;
}
