/*
 * Registers the bookmark routes with the router and gives every page it makes a way to navigate
 * tied to that very page. registerPages pairs each pattern with a small builder; when the router
 * asks for a page, addBookmarkPage runs the builder with the route's state and a
 * BookmarkPageNavigation. Its functions find the page through a shared slot that is filled only
 * once the builder has returned. The favourites route builds a host instead, which holds one of
 * two pages and swaps them.
 */
#include "pages/bookmark/bookmark_routes.h"

#include "async/fire_and_forget.h"
#include "constants/routes/route_state.h"
#include "pages/bookmark/bookmark_group_detail_page.h"
#include "pages/bookmark/bookmark_group_management_page.h"
#include "pages/bookmark/bookmark_groups_page.h"
#include "pages/bookmark/editable_bookmark_groups_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"
#include "viewmodels/bookmark/bookmark_group_management_view_model.h"
#include "viewmodels/bookmark/bookmark_groups_view_model.h"
#include "viewmodels/bookmark/editable_bookmark_groups_view_model.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// The mine tab's favourites entry: the groups page while the membership module is on, every bookmark otherwise.
// Nothing shows until the module's capabilities are known, and a later change of the switch swaps the page.
class BookmarkFavoritesHost final : public QWidget {
public:
    BookmarkFavoritesHost(ProviderContainer &container, BookmarkPageNavigation navigation)
        : m_container(container)
        , m_navigation(std::move(navigation))
    {
        setObjectName(QStringLiteral("bookmark-favorites-host"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_container.listen(
            this, membershipModuleCapabilitiesProvider,
            [this](const AsyncValue<MembershipModuleCapabilities> &capabilities) {
                // A failed load counts as an answer too, so an error does not leave the host
                // empty. The choice itself is read from the enabled provider, not from this value.
                if (capabilities.hasValue() || capabilities.hasError())
                    showFor(m_container.read(membershipModuleEnabledProvider));
            },
            true);
    }

private:
    void showFor(bool groups)
    {
        // m_groups starts as false, so the flag alone would take a first call with false for
        // "already shown" and leave the host empty; m_page has to be tested as well.
        if (m_page && m_groups == groups)
            return;
        // On the first call this deletes null, which does nothing. Later the old page leaves the
        // layout as it is destroyed, before its successor is added.
        delete m_page;
        m_groups = groups;
        if (groups)
            m_page = new BookmarkGroupsPage(m_container, std::make_unique<BookmarkGroupsViewModel>(m_container), m_navigation);
        else
            m_page = new BookmarkGroupDetailPage(m_container,
                std::make_unique<BookmarkGroupDetailViewModel>(m_container, QStringLiteral("all")), m_navigation);
        layout()->addWidget(m_page);
    }

    ProviderContainer &m_container;
    // Kept and copied into each page, since a swap needs it again. It leads to the host, so a page
    // inside that leaves takes the whole host away.
    BookmarkPageNavigation m_navigation;
    QPointer<QWidget> m_page;
    bool m_groups = false;
};

// The page takes its navigation in its constructor, before its own address is known here, hence
// the shared slot. While the slot is empty, or once the page or the owner is gone, navigator
// answers null and leave does nothing.
BookmarkPageNavigation bookmarkNavigationOf(QPointer<PageNavigation> owner, std::shared_ptr<QPointer<QWidget>> page)
{
    BookmarkPageNavigation navigation;
    navigation.navigator = [owner, page]() -> RouteNavigator * { return owner && *page ? owner->navigatorOf(*page) : nullptr; };
    // Only the page shown leaves: a second back press queued behind the first does nothing. Both ways ask a page
    // that may refuse to be left (an unsaved draft) first.
    navigation.leave = [owner, page](const QString &fallback) {
        if (owner && *page)
            owner->leaveOr(*page, fallback);
    };
    return navigation;
}

template<typename Build> void addBookmarkPage(AppRouter &router, const char *pattern, Build build)
{
    QPointer<PageNavigation> owner(router.pageNavigation());
    router.registerPage(QString::fromLatin1(pattern), [owner, build](const RouteState &state) -> QWidget * {
        // One slot for each page made, so two pages of the same pattern never steer each other.
        auto page = std::make_shared<QPointer<QWidget>>();
        QWidget *made = build(state, bookmarkNavigationOf(owner, page));
        *page = made;
        return made;
    });
}

} // namespace

void BookmarkRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The builders run long after this function returns and keep only this pointer, so the
    // container must outlive them.
    ProviderContainer *providers = &container;
    addBookmarkPage(router, "/mine/bookmark-groups", [providers](const RouteState &, BookmarkPageNavigation nav) {
        return new BookmarkGroupsPage(*providers, std::make_unique<BookmarkGroupsViewModel>(*providers), std::move(nav));
    });
    addBookmarkPage(router, "/mine/bookmark-groups/manage", [providers](const RouteState &, BookmarkPageNavigation nav) {
        return new BookmarkGroupManagementPage(
            *providers, std::make_unique<BookmarkGroupManagementViewModel>(*providers), std::move(nav));
    });
    addBookmarkPage(router, "/mine/bookmark-groups/editable", [providers](const RouteState &, BookmarkPageNavigation nav) {
        return new EditableBookmarkGroupsPage(std::make_unique<EditableBookmarkGroupsViewModel>(*providers), std::move(nav));
    });
    // "manage" and "editable" would also fit :group_id; their patterns are registered ahead of
    // this one.
    addBookmarkPage(router, "/mine/bookmark-groups/:group_id", [providers](const RouteState &state, BookmarkPageNavigation nav) {
        QString groupId = state.pathParameter(QStringLiteral("group_id")).value_or(QString());
        return new BookmarkGroupDetailPage(
            *providers, std::make_unique<BookmarkGroupDetailViewModel>(*providers, std::move(groupId)), std::move(nav));
    });
    addBookmarkPage(router, "/mine/favorites", [providers](const RouteState &, BookmarkPageNavigation nav) -> QWidget * {
        return new BookmarkFavoritesHost(*providers, std::move(nav));
    });
}
