/*
 * Maps three paths to factories that the router calls to get a new page widget; the route state
 * passed in is ignored. The factories hold only pointers to the provider container and the
 * navigation, so the container must live as long as the router may build pages.
 */
#include "pages/mine/creator_settings_routes.h"

#include "constants/routes/route_state.h"
#include "pages/mine/creator_access_gate.h"
#include "pages/mine/creator_managers_page.h"
#include "pages/mine/creator_settings_page.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_access_gate_view_model.h"
#include "viewmodels/creator/creator_settings_page_view_model.h"
#include "viewmodels/mine/creator_managers_view_model.h"

#include <QPointer>

namespace {

template<typename Build> void addCreatorPage(AppRouter &router, const char *pattern, Build build)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    router.registerPage(QString::fromLatin1(pattern),
        [navigation, build](const RouteState &) -> QWidget * { return build(navigation); });
}

} // namespace

void CreatorSettingsRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    addCreatorPage(router, "/mine/creator-settings", [providers](QPointer<PageNavigation> nav) {
        // The gate receives a builder and not a finished page, so the settings page and its view
        // model are made only when the gate calls it.
        return new CreatorAccessGate(std::make_unique<CreatorAccessGateViewModel>(*providers), nav, [providers, nav] {
            return new CreatorSettingsPage(*providers, std::make_unique<CreatorSettingsPageViewModel>(*providers), nav);
        });
    });
    addCreatorPage(router, "/mine/creator-managers", [providers](QPointer<PageNavigation> nav) {
        return new CreatorManagersPage(
            *providers, std::make_unique<CreatorManagersViewModel>(*providers, false), std::move(nav), false);
    });
    addCreatorPage(router, "/mine/community-management", [providers](QPointer<PageNavigation> nav) {
        // The same flag goes to the view model and to the page, and the two must agree; the
        // managers route above passes false to both.
        return new CreatorManagersPage(
            *providers, std::make_unique<CreatorManagersViewModel>(*providers, true), std::move(nav), true);
    });
}
