/*
 * Registers a factory for each notification route, so a page is built when its route is opened and
 * not at startup. The main and category pages share one factory maker that differs by category
 * alone, and each page gets its own view model. Factories and page callbacks hold the page
 * navigation weakly and check it before use.
 */
#include "pages/mine/notification_settings_routes.h"

#include "constants/routes/route_state.h"
#include "pages/mine/notification_settings_help_page.h"
#include "pages/mine/notification_settings_page.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/notification_settings_view_model.h"

#include <QPointer>

namespace {

// Leaves only the given page, and only while it is the one shown.
template<class Page> void leaveOnBack(QPointer<PageNavigation> owner, Page *page)
{
    // The handler is stored in the page it points to, so the plain page pointer does not outlive
    // its target there. The navigation can go first and is checked.
    page->setBackAction([owner, page] {
        if (owner)
            owner->leave(page);
    });
}

} // namespace

void NotificationSettingsRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> owner(router.pageNavigation());
    // The factories keep this plain pointer, so the container must live as long as the router can
    // still open these pages.
    ProviderContainer *providers = &container;
    const auto settingsPage = [owner, providers](std::optional<NotificationSettingsCategory> category) {
        return [owner, providers, category](const RouteState &) -> QWidget * {
            auto *page
                = new NotificationSettingsPage(std::make_unique<NotificationSettingsViewModel>(*providers, category));
            page->setNavigatorLookup([owner](QWidget *shown) { return owner ? owner->navigatorOf(shown) : nullptr; });
            leaveOnBack(owner, page);
            return page;
        };
    };
    // No category selects the main screen.
    router.registerPage(QStringLiteral("/mine/notifications"), settingsPage(std::nullopt));
    for (const NotificationSettingsCategoryInfo &info : notificationSettingsCategories())
        router.registerPage(info.routePath, settingsPage(info.value));
    router.registerPage(QStringLiteral("/mine/notifications/help"), [owner](const RouteState &) -> QWidget * {
        auto *page = new NotificationSettingsHelpPage;
        leaveOnBack(owner, page);
        return page;
    });
}
