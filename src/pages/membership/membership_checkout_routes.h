#pragma once

class AppRouter;
class ProviderContainer;

// The membership checkout on "/membership/purchase" (the cycle comes in the query), behind the module gate: only
// an open membership module lets the checkout show; otherwise the gate's service page "我的会员与订单".
namespace MembershipCheckoutRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipCheckoutRoutes
