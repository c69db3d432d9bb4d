#pragma once

class AppRouter;
class ProviderContainer;

// The creator workspace's settings screens under "/mine": the creator settings, the managers page and its
// managed-only form, community management.
namespace CreatorSettingsRoutes {

void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace CreatorSettingsRoutes
