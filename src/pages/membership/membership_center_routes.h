#pragma once

class AppRouter;
class ProviderContainer;

// The membership center on "/membership", behind the module gate (the gate's flag off): the center while the
// membership module is open, otherwise the gate's service page "我的会员与订单".
namespace MembershipCenterRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipCenterRoutes
