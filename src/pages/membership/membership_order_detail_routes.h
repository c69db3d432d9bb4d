#pragma once

class AppRouter;
class ProviderContainer;

// "/membership/orders/:order_id" (the order detail) and "/membership/purchase-progress" with and without
// "/:order_id" (the purchase progress; "return_to_center=true" returns to the center once the purchase is
// confirmed active).
namespace MembershipOrderDetailRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipOrderDetailRoutes
