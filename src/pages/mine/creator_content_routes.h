#pragma once

class AppRouter;
class ProviderContainer;

// The creator workspace's content screens under "/mine": content management with its posts first
// ("creator-content-management") or its comments first ("creator-comments"), for the signed-in creator or, with
// "creator_id" and "creator_name" in the query, for a creator the user manages.
namespace CreatorContentRoutes {

void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace CreatorContentRoutes
