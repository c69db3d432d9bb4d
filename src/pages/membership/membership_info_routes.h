#pragma once

class AppRouter;
class ProviderContainer;

// The membership price list ("/membership/prices") and the information pages ("/membership/introduction",
// "/membership/benefits").
namespace MembershipInfoRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipInfoRoutes
