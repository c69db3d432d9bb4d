#pragma once

class AppRouter;
class ProviderContainer;

// The settings, about, profile editing and account screens of the mine branch.
namespace MineAccountRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MineAccountRoutes
