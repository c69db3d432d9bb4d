#pragma once

class AppRouter;
class ProviderContainer;

// The restore purchases page ("/membership/restore"), subscription management ("/membership/subscription") and
// the membership intervals ("/membership/intervals"), each following the session's purchase controller.
namespace MembershipRestoreRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipRestoreRoutes
