/*
 * Starts the client's user interface: it opens the first window, prepares the process for it and
 * shows the consent gate as its content. start() passes the dependencies to the window's callback,
 * which runs startIn(). That settles the startup record, the consent binding, the theme and the
 * feature registrations in this order, and only then builds the gate. Work that can wait, such as
 * Qt's translations and giving memory back, hangs on the window's first paint. The page and
 * wrapper registrations go to static registries, so the pages reach the router through callbacks
 * and not through direct calls from here.
 */
#include "main/app_entry.h"

#include "components/auth/session_kicked_out_notice_view.h"
#include "components/common/nuvo_toast_message.h"
#include "components/startup/session_startup_gate.h"
#include "constants/theme/nuvo_theme.h"
#include "main/first_window.h"
#include "main/nuvo_app_wrappers.h"
#include "main/startup_loaders.h"
#include "platform/channels/platform_messenger.h"
#include "pages/companion/companion_benefits_page.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "pages/companion/companion_calendar_page.h"
#include "pages/companion/companion_delegates_page.h"
#include "pages/companion/companion_direct_demand_page.h"
#include "pages/companion/companion_request_page.h"
#include "pages/companion/companion_change_detail_page.h"
#include "pages/companion/companion_catalog_page.h"
#include "pages/companion/companion_reserve_page.h"
#include "pages/companion/companion_history_page.h"
#include "pages/companion/companion_messages_page.h"
#include "pages/companion/companion_replacement_page.h"
#include "pages/companion/companion_provider_workbench_page.h"
#include "pages/membership/membership_checkout_routes.h"
#include "pages/membership/membership_appearance_routes.h"
#include "pages/membership/membership_info_routes.h"
#include "pages/membership/membership_restore_routes.h"
#include "pages/membership/membership_orders_routes.h"
#include "pages/membership/membership_support_history_routes.h"
#include "pages/membership/membership_support_routes.h"
// The membership center.
#include "pages/membership/membership_center_routes.h"
#include "pages/auth/auth_page_routes.h"
#include "pages/auth/onboarding_page_routes.h"
#include "pages/community/community_report_tasks_page.h"
#include "pages/community/content_disposition_page.h"
#include "pages/report/my_reports_page.h"
#include "pages/search/search_page.h"
#include "pages/search/search_results_page.h"
#include "pages/community/community_detail_page.h"
#include "pages/creator/creator_detail_page.h"
#include "pages/discover/discover_page.h"
#include "pages/discover/treasure_creators_page.h"
#include "pages/hall/hall_of_fame_page.h"
#include "pages/hall/home_filter_sort_page.h"
#include "pages/home/activity_routes.h"
#include "pages/home/announcement_detail_page.h"
#include "pages/home/home_page.h"
#include "pages/legal/legal_document_page.h"
#include "pages/legal/legal_document_source.h"
#include "pages/legal/legal_routes.h"
#include "pages/messages/c2c_chat_settings_page.h"
#include "pages/messages/chat_group_settings_page.h"
#include "pages/messages/add_friend_page.h"
#include "pages/messages/conversation_page.h"
#include "pages/messages/chat_group_detail_page.h"
#include "pages/messages/chat_group_management_page.h"
#include "pages/messages/group_notice_page.h"
#include "pages/messages/member_picker_page.h"
#include "pages/messages/group_qr_scan_page.h"
#include "pages/messages/groups_page.h"
#include "pages/messages/messages_page.h"
#include "pages/messages/new_friends_page.h"
#include "pages/messages/notification_center_page.h"
#include "pages/bookmark/bookmark_routes.h"
#include "pages/mine/creator_settings_routes.h"
#include "pages/mine/help_feedback_routes.h"
#include "pages/mine/notification_settings_routes.h"
#include "pages/mine/mine_account_routes.h"
#include "pages/mine/mine_page.h"
#include "pages/mine/mine_collection_page.h"
#include "pages/post/post_detail_page.h"
#include "pages/post/publish_post_page.h"
#include "pages/share/share_deep_link_page.h"
#include "pages/mine/creator_content_routes.h"
#include "pages/user/public_user_profile_page.h"
#include "platform/desktop/first_frame.h"
#include "platform/desktop/qt_translations.h"
#include "platform/desktop/read_once_pages.h"
#include "providers/provider_container.h"
#include "routes/app_page_registry.h"
#include "services/legal/consent_binding.h"
#include "services/legal/legal_runtime_provider.h"
#include "stores/messages/user_display_name_scope.h"
#include "utils/clock.h"
#include "utils/startup_record.h"
#include "viewmodels/auth/session_kicked_out_notice_view_model.h"

#include <QApplication>

// Hands over callbacks only: the router and the container they work on arrive as arguments when a
// callback is called. It runs on each pass through startIn(), so a later start in the same process
// makes the same calls with the same keys again.
void AppEntry::registerBuiltInFeatures()
{
    // The callback receives the widget to wrap and returns the widget that stands in its place.
    // The view model is made from the container passed in, so the notice follows that container's
    // session and not one fixed at registration.
    NuvoAppWrappers::setKickedOutNotice([](ProviderContainer &container, QWidget *child) -> QWidget * {
        return new SessionKickedOutNoticeView(child, std::make_shared<SessionKickedOutNoticeViewModel>(container));
    });
    // Same shape as the notice above, but the scope takes the container itself, with no view model
    // between them.
    NuvoAppWrappers::setDisplayNameScope([](ProviderContainer &container, QWidget *child) -> QWidget * {
        return new UserDisplayNameScope(child, container);
    });

    // A lambda is needed here because LegalRoutes::registerPages takes a third argument, the
    // function that loads a document, while a registrar is called with a router and a container
    // only.
    AppPageRegistry::addRegistrar(QStringLiteral("legal"), [](AppRouter &router, ProviderContainer &container) {
        // Read once, when the registrar runs. The loader below captures the shared pointer by
        // value, so the runtime stays alive as long as the loader does, and each document is
        // loaded through this same runtime.
        const std::shared_ptr<LegalRuntime> legal = container.read(legalRuntimeProvider);
        LegalRoutes::registerPages(router, container,
            [legal](LegalDocumentType type, LegalDocumentReadScope scope) {
                return LegalDocumentSource::load(legal, type, scope);
            });
    });
    // From here on most entries pass a static function directly, which works because it can be
    // called with a router and a container. A page that needs anything more has to be wrapped in a
    // lambda, as the legal and auth entries are.
    AppPageRegistry::addRegistrar(QStringLiteral("onboarding"), &OnboardingPageRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("mine-help"), &HelpFeedbackRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("mine-notifications"), &NotificationSettingsRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("mine-account"), &MineAccountRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("creator-settings"), &CreatorSettingsRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("creator-content"), &CreatorContentRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("bookmark-groups"), &BookmarkRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("mine-collections"), &MineCollectionPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("share-deep-link"), &ShareDeepLinkPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("notification-center"), &NotificationCenterPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("announcement-detail"), &AnnouncementDetailPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("activities"), &ActivityRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("conversation"), &ConversationPage::registerPages);
    // The key differs from the class name: the invitations entry is served by GroupNoticePage.
    // Look for the class, not the key, when tracing a page back to its code.
    AppPageRegistry::addRegistrar(QStringLiteral("chat-group-invitations"), &GroupNoticePage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("chat-group-detail"), &ChatGroupDetailPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("chat-group-management"), &ChatGroupManagementPage::registerPages);
    // MemberPickerPage is registered four times, under four keys with four different functions:
    // owner selection, the plain picker, creating a group and inviting friends. Removing one entry
    // leaves the other three in place, so check each of them when the page changes.
    AppPageRegistry::addRegistrar(QStringLiteral("chat-group-owner-selection"), &MemberPickerPage::registerOwnerSelection);
    AppPageRegistry::addRegistrar(QStringLiteral("chat-group-member-picker"), &MemberPickerPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("groups"), &GroupsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("group-qr-scan"), &GroupQrScanPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("create-chat-group"), &MemberPickerPage::registerCreateChatGroup);
    AppPageRegistry::addRegistrar(QStringLiteral("invite-chat-group-friends"), &MemberPickerPage::registerInviteFriends);
    AppPageRegistry::addRegistrar(QStringLiteral("messages"), &MessagesPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("discover"), &DiscoverPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("treasure-creators"), &TreasureCreatorsPage::registerPages);
    // Keys are whole names. "home" and "home-filter-sort" are two independent entries with their
    // own classes, and the shared prefix links nothing here.
    AppPageRegistry::addRegistrar(QStringLiteral("home"), &HomePage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("post-detail"), &PostDetailPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("content-disposition"), &ContentDispositionPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("community-report-tasks"), &CommunityReportTasksPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("my-reports"), &MyReportsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("search"), &SearchPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("search-results"), &SearchResultsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("creator-detail"), &CreatorDetailPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("community-detail"), &CommunityDetailPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("publish-post"), &PublishPostPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("home-filter-sort"), &HomeFilterSortPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("hall-of-fame"), &HallOfFamePage::registerPages);
    // The thirteen companion entries start here, each with a page class of its own.
    // "companion-messages" among them is separate from the plain "messages" entry above.
    AppPageRegistry::addRegistrar(QStringLiteral("companion-benefits"), &CompanionBenefitsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-calendar"), &CompanionCalendarPage::registerPages);
    // Another key that differs from its class: claims are served by CompanionRequestPage.
    AppPageRegistry::addRegistrar(QStringLiteral("companion-claims"), &CompanionRequestPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-delegates"), &CompanionDelegatesPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-changes"), &CompanionChangeDetailPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-direct-demand"), &CompanionDirectDemandPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-reserve"), &CompanionReservePage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-history"), &CompanionHistoryPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-catalog"), &CompanionCatalogPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-messages"), &CompanionMessagesPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-replacements"), &CompanionReplacementsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-provider-workbench"), &CompanionProviderWorkbenchPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("companion-booking-detail"), &CompanionBookingDetailPage::registerPages);
    // The membership entries go through route classes instead of page classes, and one class may
    // register several pages, as the restore entry below does.
    AppPageRegistry::addRegistrar(QStringLiteral("membership-checkout"), &MembershipCheckoutRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("membership-appearance"), &MembershipAppearanceRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("membership-info"), &MembershipInfoRoutes::registerPages);
    // The restore purchases, subscription management and membership interval pages.
    AppPageRegistry::addRegistrar(QStringLiteral("membership-restore"), &MembershipRestoreRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("membership-orders"), &MembershipOrdersRoutes::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("membership-support-history"), &MembershipSupportHistoryRoutes::registerPages);
    // The form and the history of support are two entries; MembershipSupportRoutes serves only the
    // form's key.
    AppPageRegistry::addRegistrar(QStringLiteral("membership-support-form"), &MembershipSupportRoutes::registerPages);
    // The membership center.
    AppPageRegistry::addRegistrar(QStringLiteral("membership-center"), &MembershipCenterRoutes::registerPages);
    // Wrapped for the same reason as the legal entry: the auth pages also take a clock. It is
    // fetched when the registrar runs, not when it is added.
    AppPageRegistry::addRegistrar(QStringLiteral("auth"), [](AppRouter &router, ProviderContainer &container) {
        AuthPageRoutes::registerPages(router, container, Clock::system());
    });
    // The page behind "mine" alone; the entries above whose keys begin with "mine-" are registered
    // apart from it.
    AppPageRegistry::addRegistrar(QStringLiteral("mine"), &MinePage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("c2c-chat-settings"), &C2cChatSettingsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("chat-group-settings"), &ChatGroupSettingsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("public-user-profile"), &PublicUserProfilePage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("new-friends"), &NewFriendsPage::registerPages);
    AppPageRegistry::addRegistrar(QStringLiteral("add-friend"), &AddFriendPage::registerPages);
}

// Returns the window that FirstWindow::open made, owned by the caller. The content is not set here
// but in startIn(), once the callback is given the window.
std::unique_ptr<QWidget> AppEntry::start(StartupDependencies dependencies)
{
    // Held by a shared pointer so that the lambda capturing it stays copyable, even if the
    // dependencies themselves can only be moved.
    auto shared = std::make_shared<StartupDependencies>(std::move(dependencies));
    // The callback moves the dependencies out of the shared object, so it is good for one call: a
    // second one would start with emptied dependencies.
    return FirstWindow::open([shared](QWidget *window) { startIn(window, std::move(*shared)); });
}

// Takes the window as a plain pointer and does not own it. The order of the steps matters: the
// consent settings and the pages pointer must be read from the dependencies before they are moved
// into the loaders.
void AppEntry::startIn(QWidget *window, StartupDependencies dependencies)
{
    // The record the first window opened, or one of this start's own (the client module keeps a record apart from
    // the executable's); it closes once the gate's first frame is on screen.
    if (!StartupRecord::isOpen())
        StartupRecord::open();
    // Nothing but the allowed platform messages passes before consent. The binding is the process's; a later start
    // points it at its own legal state.
    ConsentBinding &consent = ConsentBinding::ensureConsentInitialized(dependencies.consent.consentTest);
    // Not redundant with the argument above: on a later start the binding already exists, and this
    // call gives it the current start's test in place of the earlier one.
    consent.useConsentTest(dependencies.consent.consentTest);
    const NuvoTheme theme = NuvoTheme::light();
    // Applied before any gate widget is made, so the gate is created under the theme's palette and
    // style sheet. It needs a running QApplication, since qApp is dereferenced here. The theme may
    // stay a local variable because the application receives the palette and sheet by value.
    theme.apply(*qApp);
    // Before the loaders and the gate, so that the wrappers and page registrars are in place by
    // the time either could ask for them.
    registerBuiltInFeatures();

    // Copied out first, because the next line moves the whole structure away. The copy shares
    // ownership, and the paint callback below keeps the pages object alive until it has been
    // released.
    std::shared_ptr<ReadOncePages> readOncePages = dependencies.readOncePages;
    const auto loaders = std::make_shared<StartupLoaders>(std::move(dependencies));
    // release() gives up the gate's ownership without deleting it, so from this call on the
    // window's side has to own the widget.
    FirstWindow::setContent(window, loaders->makeConsentGate().release());
    // Qt's own texts in Chinese, read once the gate is on screen.
    FirstFrame::afterNextPaint(window, [readOncePages = std::move(readOncePages)] {
        // Closed whether this start opened the record or found it open. Closing comes before the
        // translations are installed, so the time they take stays out of the record.
        StartupRecord::close();
        // Installing a translator makes Qt send a language change to the widgets, which can cause
        // repaints. That is why the release below waits for an idle loop instead of following
        // directly.
        QtTranslations::install();
        // The first window's glyphs are in the toolkit's cache now and the loader has bound every library: the
        // font files' pages and the relocation tables go back when the loop next waits, once the repaints the
        // translations asked for are over.
        if (readOncePages)
            FirstFrame::whenIdle([readOncePages] { readOncePages->release(); });
    });
}
