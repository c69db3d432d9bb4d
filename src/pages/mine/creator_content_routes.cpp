/*
 * Registers two paths with the router, each opening the same page on a different tab. When the
 * router runs a builder, it reads the optional creator from the query, makes a post list and a
 * comment list for that creator, and hands both to a new page with a factory for the tab holders.
 * The builders keep the container by address, so it has to outlive them.
 */
#include "pages/mine/creator_content_routes.h"

#include "constants/routes/route_state.h"
#include "pages/mine/creator_content_management_page.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_comments_tab_view_model.h"
#include "viewmodels/creator/creator_comments_view_model.h"

#include <QPointer>

namespace {

void addContentPage(AppRouter &router, ProviderContainer &container, const char *pattern, int initialTab)
{
    // Turns null if the navigation object is destroyed before a builder runs.
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QString::fromLatin1(pattern), [owner, providers, initialTab](const RouteState &state) -> QWidget * {
        const std::optional<QString> name = state.queryValue(QStringLiteral("creator_name"));
        const std::optional<qint64> creatorId = state.queryInteger(QStringLiteral("creator_id"));
        CreatorContentManagementHolders holders;
        holders.posts = std::make_shared<CreatorCommentsViewModel>(*providers, CreatorCommentsViewModel::Kind::Post, creatorId);
        holders.comments
            = std::make_shared<CreatorCommentsViewModel>(*providers, CreatorCommentsViewModel::Kind::Comment, creatorId);
        holders.tab = [providers](const std::shared_ptr<CreatorCommentsViewModel> &list) {
            return std::make_unique<CreatorCommentsTabViewModel>(*providers, list);
        };
        // An empty creator_name is passed on as nullopt, the same as a missing one.
        return new CreatorContentManagementPage(*providers, std::move(holders), owner, creatorId,
            name && !name->isEmpty() ? name : std::nullopt, initialTab);
    });
}

} // namespace

void CreatorContentRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    addContentPage(router, container, "/mine/creator-content-management", 0);
    addContentPage(router, container, "/mine/creator-comments", 1);
}
