/*
 * Draws the root page of the user's own tab from the state of its view model. The constructor
 * builds a fixed frame once: progress bar, scroll area, top actions and the entries of other
 * features. Each stateChanged then runs render(), which builds the middle part anew and swaps it
 * in, so widgets inside it keep nothing between renders. Clicks go either back to the view model
 * or to the navigator of the tab, mostly through the guarded helpers. Tasks that outlast a click
 * hold the page by QPointer and check it again after waiting.
 */
#include "pages/mine/mine_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_toast.h"
#include "components/common/top_safe_area_background.h"
#include "components/mine/mine_avatar.h"
#include "components/mine/mine_creator_center.h"
#include "components/mine/mine_creator_header.h"
#include "components/mine/mine_error_card.h"
#include "components/mine/mine_menu_section.h"
#include "components/mine/mine_page_notice.h"
#include "components/mine/mine_profile_header.h"
#include "components/mine/mine_quick_actions.h"
#include "components/mine/mine_skeleton_bar.h"
#include "components/mine/mine_style.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/mine_clipboard.h"
#include "pages/mine/mine_feature_entries.h"
#include "pages/mine/personal_qr_dialog.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/text.h"
#include "viewmodels/membership/membership_decoration_source.h"
#include "viewmodels/mine/mine_page_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Indexed by the number that MineQuickActions::activated sends, so the order must match the list
// of counts in buildContent(). Index 3, for example, shows joinedCommunities and opens
// "/mine/circles". Move an entry in one list and the other must follow.
constexpr QStringView kQuickRoutes[MineQuickActions::kCount] = { u"/mine/followed-creators", u"/mine/posts",
    u"/mine/groups", u"/mine/circles", u"/mine/favorites" };

// Given to fireAndForget() where a failed task needs no answer from the page.
void mineIgnoreFailure(std::exception_ptr) { }

QPushButton *textAction(const QString &label, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
    return button;
}

MineHeaderContent headerContent(const MineProfile &profile)
{
    return MineHeaderContent { profile.id, profile.nickname, profile.coboId, profile.avatarUrl, profile.bio };
}

} // namespace

// The factory holds the router weakly but the container by plain pointer, so the container must
// outlive the registration and the pages built from it. Each call builds a new page with a view
// model of its own.
void MinePage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/mine"), [owner, providers](const RouteState &) -> QWidget * {
        return new MinePage(*providers, std::make_unique<MinePageViewModel>(*providers), owner);
    });
}

MinePage::MinePage(ProviderContainer &container, std::unique_ptr<MinePageViewModel> viewModel,
    QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(std::move(router))
    , m_viewModel(std::move(viewModel))
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-page"));
    setFocusPolicy(Qt::StrongFocus);
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_progress = new QProgressBar(body);
    m_progress->setObjectName(QStringLiteral("mine-refresh-progress"));
    // Minimum and maximum both 0 put the bar in Qt's busy mode, as the progress of a refresh isn't
    // known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(s.home.progressHeight);
    m_progress->hide();
    outer->addWidget(m_progress);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("mine-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column follows the width of the viewport. With the horizontal bar switched off below, a
    // wider column would be cut off with no bar to reach the rest.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("mine-column"));
    // The id selector keeps the background on the column itself; a bare rule would pass down to
    // its child widgets.
    column->setStyleSheet(QStringLiteral("#mine-column { background: %1; }").arg(s.pageBackground.name()));
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(s.home.pageInset, 0, s.home.pageInset, s.home.pageInset);
    m_column->setSpacing(s.home.sectionGap);
    // The actions take index 0 of the column, and render() relies on that when it first inserts
    // the content at index 1. A widget added before them would shift the content to the wrong
    // place.
    m_column->addWidget(buildActions());
    m_membershipEntries = MineFeatureEntries::membership(m_container, m_router);
    m_companionEntry = MineFeatureEntries::companion(m_container, m_router);
    // Entries of other features stay below the content across renders, with states of their own.
    for (QWidget *entry : { m_membershipEntries, m_companionEntry }) {
        // Null is accepted here and leaves no gap in the column.
        if (entry)
            m_column->addWidget(entry);
    }
    // Takes up the spare height, so that short content stays at the top instead of being spread
    // over the page.
    m_column->addStretch();
    m_scroll->setWidget(column);
    outer->addWidget(m_scroll, 1);

    // A tab's root: no bar; the safe area at the top shows the surface colour over the page background.
    NuvoScreenFrameOptions frameOptions;
    frameOptions.bar = NuvoScreenFrameOptions::Bar::none;
    frameOptions.background = s.pageBackground;
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
    frame->setBody(new TopSafeAreaBackground(s.surface, body));
    frame->setRefreshAction([this] { fireAndForget(m_viewModel->pullToRefresh(), mineIgnoreFailure); });

    connect(m_viewModel.get(), &MinePageViewModel::stateChanged, this, &MinePage::render);
    // With no refresh source from the container the page still works, but doesn't react to
    // refreshes asked for through the tab bar's store.
    if (const std::shared_ptr<PrimaryTabRefresh> refresh = m_container.read(primaryTabRefreshProvider)) {
        connect(refresh.get(), &PrimaryTabRefresh::generationChanged, this, [this](int tab, qint64 generation, bool) {
            // The signal carries the index of the tab it is meant for, so other numbers than
            // kPrimaryTab are passed over. The generation goes on to the view model, which gets no
            // other detail of the request.
            if (tab == kPrimaryTab)
                fireAndForget(m_viewModel->refreshForTab(generation));
        });
    }
    // The signal reports later changes and not the state the view model starts with, so the first
    // content is drawn by hand.
    render();
}

// Defined here because the header merely declares MinePageViewModel, and the unique_ptr needs the
// complete type to delete it.
MinePage::~MinePage() = default;

QWidget *MinePage::buildActions()
{
    const MineStyle &s = MineStyle::standard();
    auto *bar = new QWidget;
    bar->setFixedHeight(s.home.actionsBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *edit = textAction(QStringLiteral("编辑个人资料"), QStringLiteral("mine-edit-profile-entry"), bar);
    auto *settings = textAction(QStringLiteral("设置"), QStringLiteral("mine-settings-entry"), bar);
    connect(edit, &QPushButton::clicked, this, [this] { openPath(QStringLiteral("/mine/edit-profile")); });
    connect(settings, &QPushButton::clicked, this, [this] { openPath(QStringLiteral("/mine/settings")); });
    row->addWidget(edit);
    row->addStretch();
    row->addWidget(settings);
    return bar;
}

// Replaces the whole content on each state change instead of updating single widgets. The actions
// and the other features' entries lie outside m_content and are left alone.
void MinePage::render()
{
    const MinePageState &state = m_viewModel->state();
    m_progress->setVisible(state.isRefreshing);
    QWidget *next = buildContent();
    if (m_content) {
        // replaceWidget() puts the new widget in the old one's place and hands back the old layout
        // item, which the caller owns. The delete frees that item, not the old widget.
        delete m_column->replaceWidget(m_content, next);
        // Out of the layout, the old content is still a child of the column and would stay painted
        // until its deletion.
        m_content->hide();
        // A render can be set off by a click inside the old content, such as retry on the error
        // card. Deleting at once could destroy the button while its signal is still being
        // delivered.
        m_content->deleteLater();
    } else {
        // First render: directly below the actions, above the entries and the stretch.
        m_column->insertWidget(1, next);
    }
    m_content = next;
}

QWidget *MinePage::buildContent()
{
    const MineStyle &s = MineStyle::standard();
    const MinePageState &state = m_viewModel->state();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mine-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.sectionGap);

    // The three checks from here on are independent, so the message, the sync notice and the error
    // card can stand together, in this order, above whatever header follows.
    if (state.refreshMessage) {
        column->addWidget(new MinePageNotice(*state.refreshMessage, false, QStringLiteral("mine-refresh-message")));
    }
    if (state.showsSyncNotice) {
        auto *notice = new MinePageNotice(
            QString::fromUtf16(MinePageViewModel::kSyncNotice), true, QStringLiteral("mine-profile-sync-notice"));
        connect(notice, &MinePageNotice::retryRequested, this, [this] { fireAndForget(m_viewModel->retry()); });
        column->addWidget(notice);
    }
    if (state.errorTitle) {
        auto *card = new MineErrorCard(*state.errorTitle, state.errorUnauthorized);
        connect(card, &MineErrorCard::retryRequested, this, [this] { fireAndForget(m_viewModel->retry()); });
        connect(card, &MineErrorCard::signInRequested, this, &MinePage::signInAgain);
        column->addWidget(card);
    }

    const MembershipDecorationSource decorations(m_container);
    // No profile yet: the quick actions get no counts but still open their pages. The dashboard
    // goes by the cached data: an active creator sees the creator center, whose routes are
    // confirmed first; otherwise a cached user sees the application entry without a status; with
    // neither, both are left out.
    if (!state.profile) {
        column->addWidget(buildInitialHeader());
        auto *quick = new MineQuickActions(std::nullopt);
        connect(quick, &MineQuickActions::activated, this, [this](int i) { openPath(kQuickRoutes[i].toString()); });
        column->addWidget(quick);
        column->addWidget(buildDashboard(state.activeCreator, state.cachedUser.has_value(), std::nullopt, true));
        return content;
    }
    // A copy, which the handlers below capture by value. Copying the id or opening the QR dialog
    // therefore uses the profile this header shows, whatever the view model's state becomes later.
    const MineProfile profile = *state.profile;
    if (state.activeCreator) {
        MineCreatorHeaderContent creator;
        creator.identity = headerContent(profile);
        creator.levelLabel = MinePageViewModel::levelLabel(profile.creatorLevel);
        creator.creatorIntro = profile.creatorIntro;
        creator.posts = MinePageViewModel::compactCount(profile.creatorPostCount);
        creator.followers = MinePageViewModel::compactCount(profile.creatorFollowerCount);
        creator.likes = MinePageViewModel::compactCount(profile.creatorLikeCount);
        auto *header = new MineCreatorHeader(creator, decorations.forUser(profile.id));
        connect(header, &MineCreatorHeader::homepageRequested, this,
            [this] { openPath(QStringLiteral("/mine/creator-homepage")); });
        connect(header, &MineCreatorHeader::copyRequested, this, [this, profile] { copyCoboId(this, profile.coboId); });
        connect(header, &MineCreatorHeader::qrRequested, this, [this, profile] { showQrDialog(profile); });
        column->addWidget(header);
    } else {
        auto *header = new MineProfileHeader(headerContent(profile), decorations.forUser(profile.id));
        connect(header, &MineProfileHeader::copyRequested, this, [this, profile] { copyCoboId(this, profile.coboId); });
        connect(header, &MineProfileHeader::qrRequested, this, [this, profile] { showQrDialog(profile); });
        column->addWidget(header);
    }
    const MineStats &stat = profile.stat;
    // Same order as kQuickRoutes, since position alone ties a count to its route.
    auto *quick = new MineQuickActions(QList<qint64> { stat.followingCreators, stat.postsCount, stat.joinedGroups,
        stat.joinedCommunities, stat.favoritesCount });
    connect(quick, &MineQuickActions::activated, this, [this](int i) { openPath(kQuickRoutes[i].toString()); });
    column->addWidget(quick);
    // With a profile the second argument is the opposite of the first, so exactly one of creator
    // center and application entry appears. The false at the end lets creator routes open without
    // the extra confirmation.
    column->addWidget(
        buildDashboard(state.activeCreator, !state.activeCreator, profile.creatorApplication.status, false));
    return content;
}

// Stands in for the profile header with what the cached user offers, and fills the rest with
// skeleton bars. An absent user or avatar gives an empty URL.
QWidget *MinePage::buildInitialHeader() const
{
    const MineStyle &s = MineStyle::standard();
    const MinePageState &state = m_viewModel->state();
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("mine-initial-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.sectionGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(s.home.headerGap);
    const QString avatarUrl = state.cachedUser ? state.cachedUser->avatarUrl.value_or(QString()) : QString();
    row->addWidget(new MineAvatar(avatarUrl, s.home.avatarSize, QStringLiteral("mine-profile-avatar")));
    auto *identity = new QVBoxLayout;
    identity->setSpacing(s.home.identityLineGap * 2);
    identity->addStretch();
    // Without a cached user both identity lines are bars. With one, the name is real and a single
    // bar stands for the line below it.
    if (!state.cachedUser) {
        auto *loading = new QWidget;
        loading->setObjectName(QStringLiteral("mine-profile-loading"));
        auto *bars = new QVBoxLayout(loading);
        bars->setContentsMargins(0, 0, 0, 0);
        bars->setSpacing(s.home.identityLineGap * 2);
        bars->addWidget(new MineSkeletonBar(s.home.skeletonWideWidth));
        bars->addWidget(new MineSkeletonBar(s.home.skeletonNarrowWidth));
        identity->addWidget(loading);
    } else {
        const QString nickname = state.cachedUser->nickname.value_or(QString());
        auto *name = new NuvoElidedLabel;
        name->setObjectName(QStringLiteral("mine-profile-nickname"));
        name->setFont(s.home.nickname.font);
        // Trimming serves the test alone: a nickname of blanks gives the default name, while "
        // abc" is shown with its blank.
        QString shown = Text::trim(nickname).isEmpty() ? QStringLiteral("NUVO 用户") : nickname;
        if (state.activeCreator)
            shown += QStringLiteral(" 已认证UP主");
        name->setFullText(shown);
        identity->addWidget(name);
        identity->addWidget(new MineSkeletonBar(s.home.skeletonNarrowWidth));
    }
    identity->addStretch();
    row->addLayout(identity, 1);
    column->addLayout(row);
    if (state.activeCreator) {
        auto *stats = new QWidget;
        stats->setObjectName(QStringLiteral("mine-stat-loading"));
        auto *statsRow = new QHBoxLayout(stats);
        statsRow->setContentsMargins(0, 0, 0, 0);
        // One bar for each counter of the creator header: posts, followers and likes.
        for (int i = 0; i < 3; ++i)
            statsRow->addWidget(new MineSkeletonBar(s.home.skeletonNarrowWidth / 2), 1, Qt::AlignCenter);
        column->addWidget(stats);
    }
    return header;
}

// creator wins over applicationEntry when both are true. cachedRoutes matters to the creator
// center alone, and the community entry at the end depends on none of the arguments.
QWidget *MinePage::buildDashboard(
    bool creator, bool applicationEntry, const std::optional<QString> &status, bool cachedRoutes)
{
    const MineStyle &s = MineStyle::standard();
    const MinePageState &state = m_viewModel->state();
    auto *dashboard = new QWidget;
    dashboard->setObjectName(QStringLiteral("mine-dashboard"));
    auto *column = new QVBoxLayout(dashboard);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.home.sectionGap);
    if (creator) {
        auto *center = new MineCreatorCenter;
        // Routes offered on cached data are checked with the view model before they open; those
        // from a loaded profile open directly.
        connect(center, &MineCreatorCenter::routeRequested, this, [this, cachedRoutes](const QString &path) {
            if (cachedRoutes)
                openCachedCreatorRoute(path);
            else
                openPath(path);
        });
        column->addWidget(center);
    } else if (applicationEntry) {
        const auto [title, value] = MinePageViewModel::applicationEntry(status);
        column->addWidget(new MineMenuSection(
            { MineMenuItem { title, value, [this] { openPath(QStringLiteral("/mine/creator-application")); },
                QStringLiteral("mine-creator-application-entry") } },
            QStringLiteral("mine-creator-application")));
    }
    // The value decides both whether the entry exists and what it shows beside its title.
    if (state.communityManagementValue) {
        column->addWidget(new MineMenuSection({ MineMenuItem { QStringLiteral("社区管理"),
                                                  *state.communityManagementValue,
                                                  [this] { openCommunityManagement(); },
                                                  QStringLiteral("mine-community-management-entry") } },
            QStringLiteral("mine-community-management")));
    }
    return dashboard;
}

// Pushes on the navigator of the tab holding this page. It does nothing once the router is gone.
void MinePage::openPath(const QString &path)
{
    if (!m_router)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(m_router->navigatorOf(this)), path),
        mineIgnoreFailure);
}

// Asks the view model to confirm the creator role before opening path, because the cached role may
// no longer hold. Four outcomes are told apart: open pushes the path, gone ends silently,
// unconfirmed shows an error toast, and what remains shows a warning that the role isn't active
// yet.
void MinePage::openCachedCreatorRoute(const QString &path)
{
    if (!m_router)
        return;
    const QPointer<MinePage> self(this);
    // Taken before the wait, so the push goes to the navigator the click came from. Being weak, it
    // may be null by then.
    const QPointer<RouteNavigator> navigator(m_router->navigatorOf(this));
    auto run = [self, navigator, path]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        const MinePageViewModel::CachedCreatorRoute outcome = co_await self->m_viewModel->confirmCachedCreatorRoute();
        if (!self || outcome == MinePageViewModel::CachedCreatorRoute::gone)
            co_return;
        if (outcome == MinePageViewModel::CachedCreatorRoute::open) {
            // A plain push, as this already runs inside runGuardedNavigation(). Its task isn't
            // awaited, so the guarded run ends without waiting for it.
            if (navigator)
                fireAndForget(navigator->push(path, {}), mineIgnoreFailure);
            co_return;
        }
        const bool unconfirmed = outcome == MinePageViewModel::CachedCreatorRoute::unconfirmed;
        NuvoToast::show(self,
            QString::fromUtf16(
                unconfirmed ? MinePageViewModel::kCreatorUnconfirmed : MinePageViewModel::kCreatorNotYetActive),
            unconfirmed ? NuvoToastType::Error : NuvoToastType::Warning);
    };
    fireAndForget(GuardedNavigation::runGuardedNavigation(navigator, std::move(run)), mineIgnoreFailure);
}

// Unlike openPath(), this waits for the task of the push and then reloads the dashboard, so that
// the entry's value can catch up with what was done there.
void MinePage::openCommunityManagement()
{
    if (!m_router)
        return;
    const QPointer<MinePage> self(this);
    const QPointer<RouteNavigator> navigator(m_router->navigatorOf(this));
    if (!navigator)
        return;
    // The lambda captures nothing and takes its data as parameters, which are kept in the
    // coroutine's frame. Captures would live in the lambda object, which is gone when this method
    // returns, long before the wait ends.
    auto open = [](QPointer<MinePage> page, QCoro::Task<QVariant> shown) -> QCoro::Task<void> {
        (void)co_await std::move(shown);
        if (page)
            page->m_viewModel->reloadDashboard();
    };
    fireAndForget(open(self, navigator->push(QStringLiteral("/mine/community-management"), {})), mineIgnoreFailure);
}

// The reference comes from a handler of the header, and a render may delete that header while the
// dialog is open. The task therefore captures its own copy of the profile.
void MinePage::showQrDialog(const MineProfile &profile)
{
    if (!m_router)
        return;
    const QPointer<RouteNavigator> navigator(m_router->navigatorOf(this));
    const QPointer<MinePage> self(this);
    auto show = [self, profile]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        const QString coboId = profile.coboId;
        // The dialog supplies its own inputs and gets its view model from this factory, which adds
        // nothing but the id.
        auto *dialog = new PersonalQrDialog(self, profile, [coboId](PersonalQrViewModel::Dependencies ownInputs) {
            return std::make_unique<PersonalQrViewModel>(coboId, std::move(ownInputs));
        });
        (void)co_await dialog->choose();
    };
    fireAndForget(GuardedNavigation::runGuardedModal(navigator, std::move(show)), mineIgnoreFailure);
}

void MinePage::signInAgain()
{
    const QPointer<MinePage> self(this);
    // The page is a parameter for the same reason as in openCommunityManagement(). QCoro starts a
    // task at once, so the page still exists for the first call; after the wait both it and its
    // router are checked before going to the login page.
    auto run = [](QPointer<MinePage> page) -> QCoro::Task<void> {
        co_await page->m_viewModel->signInAgain();
        if (page && page->m_router)
            page->m_router->go(QStringLiteral("/login"));
    };
    fireAndForget(run(self), mineIgnoreFailure);
}

// Runs on the first show and on later ones, so membership data is asked for again when the page
// comes back into view, apart from the profile's own loading.
void MinePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fireAndForget(m_viewModel->refreshMembership(), mineIgnoreFailure);
}

