#pragma once

class AppRouter;
class ProviderContainer;

// The purchase history on "/membership/orders".
namespace MembershipOrdersRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipOrdersRoutes
