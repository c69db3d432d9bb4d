/*
 * Ties paths of the mine branch to functions that build their pages. Registration only stores
 * closures; a page and its view model are made when the router calls the closure, so each build
 * starts with a fresh view model. The closures share one container pointer and one guarded pointer
 * to the router's navigation. A path that can carry data reads it from the route state's extra and
 * has a fallback for when there is none, as when it is opened by its location alone.
 */
#include "pages/mine/mine_account_routes.h"

#include "constants/routes/route_state.h"
#include "pages/mine/about_page.h"
#include "pages/mine/account_security_page.h"
#include "pages/mine/add_blocked_user_page.h"
#include "pages/mine/blocked_users_page.h"
#include "pages/mine/change_password_page.h"
#include "pages/mine/cover_crop_page.h"
#include "pages/mine/cover_crop_source_page.h"
#include "pages/mine/creator_access_gate.h"
#include "pages/mine/creator_application_page.h"
#include "pages/mine/creator_homepage_page.h"
#include "pages/mine/creator_homepage_settings_page.h"
#include "pages/mine/edit_profile_page.h"
#include "pages/mine/login_device_management_page.h"
#include "pages/mine/mine_settings_page.h"
#include "pages/mine/open_source_licenses_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/cover_crop_source_view_model.h"
#include "viewmodels/creator/cover_crop_view_model.h"
#include "viewmodels/creator/creator_access_gate_view_model.h"
#include "viewmodels/creator/creator_homepage_editor_view_model.h"
#include "viewmodels/creator/creator_homepage_settings_editor_view_model.h"
#include "viewmodels/diagnostics/environment_badge_state.h"
#include "viewmodels/mine/about_view_model.h"
#include "viewmodels/mine/account_security_view_model.h"
#include "viewmodels/mine/add_blocked_user_view_model.h"
#include "viewmodels/mine/blocked_users_view_model.h"
#include "viewmodels/mine/change_password_view_model.h"
#include "viewmodels/mine/creator_application_view_model.h"
#include "viewmodels/mine/edit_profile_view_model.h"

#include <QPointer>

namespace {

// What each page of these routes gets: the router's one page navigation.
using MineAccountNavigation = QPointer<PageNavigation>;

// Adapts a builder taking navigation and state to the router's one-argument form. The closure
// keeps its own guarded pointer and hands a copy to each call, so a builder may move its argument
// away and the next build still gets a valid one.
template<typename Build> void add(AppRouter &router, const char *pattern, Build build)
{
    MineAccountNavigation navigation(router.pageNavigation());
    router.registerPage(QString::fromLatin1(pattern),
        [navigation, build](const RouteState &state) -> QWidget * { return build(navigation, state); });
}

} // namespace

void MineAccountRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The closures copy this pointer and use it at each build, long after this function has
    // returned.
    ProviderContainer *providers = &container;
    add(router, "/mine/settings",
        [](MineAccountNavigation nav, const RouteState &) { return new MineSettingsPage(std::move(nav)); });
    add(router, "/mine/about",
        [providers](MineAccountNavigation nav, const RouteState &) {
            // The callback looks the notifier up when it is called, so building the page does not
            // touch the badge state.
            return new AboutPage(std::make_unique<AboutViewModel>([providers] {
                providers->read(environmentBadgeProvider.notifier())->enable();
            }), std::move(nav));
        });
    add(router, "/mine/about/licenses", [](MineAccountNavigation nav, const RouteState &state) {
        // With no extra the variant is invalid and toString() gives an empty string, so the page
        // still opens.
        return new OpenSourceLicensesPage(state.extra.toString(), std::move(nav));
    });
    add(router, "/mine/edit-profile", [providers](MineAccountNavigation nav, const RouteState &) {
        return new EditProfilePage(std::make_unique<EditProfileViewModel>(*providers), std::move(nav));
    });
    add(router, "/mine/security", [providers](MineAccountNavigation nav, const RouteState &) {
        return new AccountSecurityPage(
            *providers, std::make_unique<AccountSecurityViewModel>(*providers), std::move(nav));
    });
    add(router, "/mine/security/password", [providers](MineAccountNavigation nav, const RouteState &) {
        return new ChangePasswordPage(std::make_unique<ChangePasswordViewModel>(*providers), std::move(nav));
    });
    add(router, "/mine/security/blocked-users", [providers](MineAccountNavigation nav, const RouteState &) {
        return new BlockedUsersPage(std::make_unique<BlockedUsersViewModel>(*providers), std::move(nav));
    });
    add(router, "/mine/security/blocked-users/add", [providers](MineAccountNavigation nav, const RouteState &) {
        return new AddBlockedUserPage(std::make_unique<AddBlockedUserViewModel>(*providers), std::move(nav));
    });
    add(router, "/mine/security/devices",
        [](MineAccountNavigation nav, const RouteState &) { return new LoginDeviceManagementPage(std::move(nav)); });
    add(router, "/mine/creator-application", [providers](MineAccountNavigation nav, const RouteState &) {
        return new CreatorApplicationPage(std::make_unique<CreatorApplicationViewModel>(*providers), std::move(nav));
    });
    add(router, "/mine/creator-homepage", [providers](MineAccountNavigation nav, const RouteState &) {
        // The navigation is copied here, not moved: the gate and the inner builder both need it,
        // and the order in which the arguments are evaluated is not fixed. The homepage and its
        // editor view model exist only once the gate calls the inner builder.
        return new CreatorAccessGate(std::make_unique<CreatorAccessGateViewModel>(*providers), nav, [providers, nav] {
            return new CreatorHomepagePage(
                *providers, std::make_unique<CreatorHomepageEditorViewModel>(*providers), nav);
        });
    });
    // Opened with a cover cropped for it, the settings keep that cover as the one to save.
    add(router, CoverCropSourcePage::kSettingsLocation, [providers](MineAccountNavigation nav, const RouteState &state) {
        // Copied out of the state before the gate is made, because the inner builder may run after
        // this call has returned and the state is only a reference.
        std::optional<CroppedCover> cropped;
        if (state.extra.canConvert<CroppedCover>())
            cropped = state.extra.value<CroppedCover>();
        return new CreatorAccessGate(
            std::make_unique<CreatorAccessGateViewModel>(*providers), nav, [providers, nav, cropped] {
                auto *page = new CreatorHomepageSettingsPage(
                    *providers, std::make_unique<CreatorHomepageSettingsEditorViewModel>(*providers), nav);
                // Handed over before the page is returned, so the gate never receives a page still
                // lacking its cropped cover.
                if (cropped)
                    page->viewModel()->useCroppedCover(*cropped);
                return page;
            });
    });
    // Pushed with a picture by the settings; opened by its location, the crop of the current cover.
    add(router, CoverCropPage::kLocation, [providers](MineAccountNavigation nav, const RouteState &state) -> QWidget * {
        // The two branches return different page types, which is why the lambda spells out its
        // return type. An extra of another type counts as no request and leads to the source page.
        if (!state.extra.canConvert<CoverCropRequest>()) {
            return new CoverCropSourcePage(
                std::make_shared<CoverCropSourceViewModel>(CoverCropSourceViewModel::fromContainer(*providers)),
                std::move(nav));
        }
        // One copy serves both: the page takes the whole request, the view model its picture and
        // ratio.
        const CoverCropRequest request = state.extra.value<CoverCropRequest>();
        return new CoverCropPage(
            request, std::make_unique<CoverCropViewModel>(request.picture, request.ratio), std::move(nav));
    });
}
