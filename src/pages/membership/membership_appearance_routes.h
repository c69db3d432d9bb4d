#pragma once

class AppRouter;
class ProviderContainer;

// "/membership/appearance" (头像装扮) and "/membership/themes" (主页主题), each behind the membership module gate,
// which lets the page through while the module is open or the membership is active.
namespace MembershipAppearanceRoutes {

void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipAppearanceRoutes
