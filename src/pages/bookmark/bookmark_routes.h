#pragma once

class AppRouter;
class ProviderContainer;

// The bookmark group screens: "/mine/bookmark-groups" with its order, editable-group and group pages, and the
// mine tab's favourites entry, which opens the groups page while the membership module is on and every bookmark
// otherwise.
namespace BookmarkRoutes {

void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace BookmarkRoutes
