#pragma once

class AppRouter;
class ProviderContainer;

// The pages of "/mine/notifications", its three category screens and its help page.
namespace NotificationSettingsRoutes {

void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace NotificationSettingsRoutes
