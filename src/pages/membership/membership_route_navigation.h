#pragma once

#include "components/membership/membership_purchase_scaffold.h"

#include <QPointer>

class AppRouter;
class QWidget;

// How a membership page on a route of the router leaves: it can pop while it is the page shown and the router has
// a page below it; the membership center is "/membership" through the router's go. Both ask a page that may
// refuse to be left (RouteLeaveGuard) first.
[[nodiscard]] MembershipRouteNavigation membershipRouterNavigation(QPointer<AppRouter> router, QPointer<QWidget> page);
