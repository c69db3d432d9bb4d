#pragma once

class AppRouter;
class ProviderContainer;

// Registers the activity screens: "/activities/:activity_id", the sample "/activity-content" and the legacy
// "/home/activity". The container must outlive the router.
namespace ActivityRoutes {

void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace ActivityRoutes
