#include "pages/mine/creator_content_routes.h"

#include "constants/routes/route_state.h"
#include "pages/mine/creator_content_management_page.h"
#include "pages/mine/mine_page_navigation.h"
#include "routes/app_router.h"

#include <QPointer>

namespace {

void addContentPage(AppRouter &router, ProviderContainer &container, const char *pattern, int initialTab)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QString::fromLatin1(pattern), [owner, providers, initialTab](const RouteState &state) -> QWidget * {
        auto page = std::make_shared<QPointer<QWidget>>();
        const std::optional<QString> name = state.queryValue(QStringLiteral("creator_name"));
        QWidget *made = new CreatorContentManagementPage(*providers, MinePageNavigation::ofRouterPage(owner, page),
            state.queryInteger(QStringLiteral("creator_id")), name && !name->isEmpty() ? name : std::nullopt, initialTab);
        *page = made;
        return made;
    });
}

} // namespace

void CreatorContentRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    addContentPage(router, container, "/mine/creator-content-management", 0);
    addContentPage(router, container, "/mine/creator-comments", 1);
}
