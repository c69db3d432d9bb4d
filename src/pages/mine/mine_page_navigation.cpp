#include "pages/mine/mine_page_navigation.h"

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
