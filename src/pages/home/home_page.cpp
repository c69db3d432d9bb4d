/*
 * Builds the home tab's widgets once, in three sections, and afterwards mostly shows, hides and
 * refills them. HomePageState holds the data: tab, banner, follow and refresh actions go to it,
 * and the view it publishes comes back through render, which hands it to one renderer per section.
 * A view without content shows skeletons, and content with an empty list shows that section's
 * empty box. Pages open through push and banners through openBanner; both start tasks that are not
 * awaited here. The sections must be built before the page subscribes, because render writes to
 * their widgets.
 */
#include "pages/home/home_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/top_safe_area_background.h"
#include "components/home/hall_creator_card.h"
#include "components/home/hall_creator_card_delegate.h"
#include "components/home/home_activity_banner.h"
#include "components/home/home_featured_creator_model.h"
#include "components/home/home_header.h"
#include "components/home/home_image_placeholder.h"
#include "components/home/home_new_creator_post_model.h"
#include "components/home/home_style.h"
#include "components/home/industry_tabs.h"
#include "components/home/new_creator_post_card.h"
#include "components/messages/message_timeline_images.h"
#include "components/offline/primary_offline_notice.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_list.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/companion/companion_home_entry.h"
#include "pages/home/home_empty_section.h"
#include "pages/home/home_loading_card.h"
#include "pages/home/home_post_list_view.h"
#include "pages/home/home_refresh_notice.h"
#include "pages/home/home_section_header.h"
#include "pages/home/home_state_card.h"
#include "pages/post/post_list_actions_host.h"
#include "platform/images/image_loader_provider.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/home/banner_url_opener.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/permissions/app_startup_permission_requester.h"
#include "services/permissions/notification_permission.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_home_entry_state.h"
#include "components/home/home_operation_opening.h"
#include "utils/page_navigation.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"

#include <QHBoxLayout>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kHomePageMargin = 16;
constexpr int kHomeCreatorGap = 12;

// A palette colour is painted only with autoFillBackground on, so the white band sets both. The
// other kind sets neither and lets the page's background show.
QWidget *homeBand(QWidget *parent, bool white)
{
    auto *band = new QWidget(parent);
    if (white) {
        band->setAutoFillBackground(true);
        QPalette palette = band->palette();
        palette.setColor(QPalette::Window, NuvoColorTokens::light().surface);
        band->setPalette(palette);
    }
    return band;
}

// The parameters are taken by value because the coroutine runs on after its caller has returned.
// The shared pointer keeps the requester alive until then, and the QPointer turns null if the page
// is destroyed in the meantime.
QCoro::Task<void> homeAskStartupPermissions(
    std::shared_ptr<AppStartupPermissionRequester> requester, QPointer<QWidget> page, ProviderContainer *container)
{
    try {
        auto request = requester->requestStartupPermissions();
        co_await std::move(request);
    } catch (...) {
        // A refused or failed request changes nothing here.
    }
    // Reached after success and failure alike. The page is tested first, so the raw container
    // pointer is not used once the page is gone.
    if (page && page->isVisible())
        container->read(notificationPermissionRevisionProvider.notifier())->increment();
}

} // namespace

// Takes ownership of the state. The container is used for as long as the page lives and must
// outlive it; a null clock selects the system clock.
HomePage::HomePage(ProviderContainer &container, std::unique_ptr<HomePageState> state,
    CompanionEntryStateMaker companionEntryState, Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_clock(clock ? *clock : Clock::system())
    , m_state(std::move(state))
    , m_companionEntryState(std::move(companionEntryState))
{
    setObjectName(QStringLiteral("home-page"));
    setFocusPolicy(Qt::StrongFocus);
    // A tab's root: no bar.
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::noBar(NuvoColorTokens::light().background));
    frame->setRefreshAction([this] { pullToRefresh(); });
    frame->setRefreshKeyPresses({ QKeyCombination(Qt::Key_F5), QKeyCombination(Qt::ControlModifier, Qt::Key_R) });

    // White behind the window's top inset, where a system bar is drawn over the page (none on the desktop).
    auto *content = new QWidget;
    frame->setBody(new TopSafeAreaBackground(Qt::white, content));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new HomeHeader(this);
    connect(m_header, &HomeHeader::searchRequested, this, [this] { push(QStringLiteral("/search")); });
    layout->addWidget(m_header);
    // Tells the page cache which view of "home" is on screen; it draws nothing while that cache is off.
    m_offlineNotice = new PrimaryOfflineNotice(
        m_container.read(offlineStatusSourceProvider), QStringLiteral("home"), QStringLiteral("home:recommend"), this);
    layout->addWidget(m_offlineNotice);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("home-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width. Otherwise it would keep a width of its own, and with
    // the horizontal bar off the overflow would be hard to reach.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildEntrySection(column);
    buildFeaturedSection(column);
    buildPostsSection(column);
    // Takes up the spare height, so the sections stay at the top when they are shorter than the
    // window.
    column->addStretch(1);
    m_scroll->setWidget(body);
    NuvoScreenFrame::showBackgroundThrough(m_scroll);
    layout->addWidget(m_scroll, 1);

    // Must stay after the three build calls: from here on a view may arrive, and render uses the
    // widgets they create.
    m_state->subscribe(this, [this](const HomePageView &view) { render(view); });
    // A follow request can fail after the user has moved to another tab; its message is then
    // dropped instead of being shown over a hidden page.
    connect(m_state.get(), &HomePageState::followFailed, this, [this](const QString &message) {
        if (isVisible())
            NuvoToast::show(this, message, NuvoToastType::Error);
    });
    // The cards keep the resolved names in their contents: a new remark lookup draws them again.
    UserDisplayNameContext::onNamesChanged(this, [this] { render(m_state->state()); });
}

HomePage::~HomePage() = default;

// Stacks the white top band. Alternatives such as the banner, its placeholder and its empty box
// are all added to the column, and renderEntry shows the one that applies; a hidden widget takes
// no space in the layout.
void HomePage::buildEntrySection(QVBoxLayout *column)
{
    QWidget *band = homeBand(this, true);
    auto *entry = new QVBoxLayout(band);
    entry->setContentsMargins(kHomePageMargin, 0, kHomePageMargin, 0);
    entry->setSpacing(0);

    m_notice = new HomeRefreshNotice(band);
    connect(m_notice, &HomeRefreshNotice::retryRequested, this, &HomePage::pullToRefresh);
    entry->addWidget(m_notice);

    m_errorCard = new HomeStateCard(NuvoIconShape::CloudOff, band);
    // Only the message is fixed here. The title comes with the view, and its presence is also what
    // makes renderEntry show the card.
    m_errorCard->setMessage(QStringLiteral("页面结构已就绪，稍后再试一次或下拉刷新"));
    m_errorRetry = new QPushButton(QStringLiteral("再试一次"));
    NuvoTheme::setButtonKind(m_errorRetry, NuvoButtonKind::Filled);
    connect(m_errorRetry, &QPushButton::clicked, this, &HomePage::pullToRefresh);
    m_errorCard->addButton(m_errorRetry);
    entry->addWidget(m_errorCard);

    m_emptyCard = new HomeStateCard(NuvoIconShape::Info, band);
    m_emptyCard->setTitle(QStringLiteral("暂时没有新的推荐"));
    m_emptyCard->setMessage(QStringLiteral("换个分类或稍后回来看看"));
    auto *refresh = new QPushButton(QStringLiteral("刷新内容"));
    refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, NuvoColorTokens::light().onAccent, 18));
    NuvoTheme::setButtonKind(refresh, NuvoButtonKind::Filled);
    connect(refresh, &QPushButton::clicked, this, &HomePage::pullToRefresh);
    m_emptyCard->addButton(refresh);
    auto *treasure = new QPushButton(QStringLiteral("寻找宝藏"));
    NuvoTheme::setButtonKind(treasure, NuvoButtonKind::Outlined);
    connect(treasure, &QPushButton::clicked, this, [this] { push(QStringLiteral("/treasure-creators")); });
    m_emptyCard->addButton(treasure);
    entry->addWidget(m_emptyCard);

    // A 16 px slot holding the 2 px bar while a refresh runs.
    auto *slot = new QWidget(band);
    slot->setFixedHeight(16);
    auto *slotLayout = new QVBoxLayout(slot);
    // 7 + 2 + 7 fills the 16 px. Only the bar is hidden, not the slot, so the content below does
    // not jump when a refresh starts or ends.
    slotLayout->setContentsMargins(0, 7, 0, 7);
    m_progress = new QProgressBar(slot);
    // An empty range turns the bar into a busy indicator, as a refresh reports no progress in
    // steps.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    slotLayout->addWidget(m_progress);
    entry->addWidget(slot);

    const HomeStyle &style = HomeStyle::standard();
    m_bannerPlaceholder = new HomeImagePlaceholder(HomeImagePlaceholderVariant::Banner, band);
    m_bannerPlaceholder->setRadius(style.bannerRadius);
    // The same height as the empty box below, so that going from loading to no banners does not
    // move the rest of the band.
    m_bannerPlaceholder->setFixedHeight(style.bannerMinHeight);
    entry->addWidget(m_bannerPlaceholder);
    m_banner = new HomeActivityBanner(m_clock, band);
    // The index makes a round trip: the state stores it, and renderEntry passes it back to the
    // banner with the next view.
    connect(m_banner, &HomeActivityBanner::pageChanged, this, [this](int index) { m_state->selectBanner(index); });
    connect(m_banner, &HomeActivityBanner::tapped, this, [this] {
        // The banner is read from the state at the time of the click, not captured when the page
        // is built. Without a selected one the tap does nothing.
        if (const std::optional<HomeBanner> banner = m_state->state().selectedBanner())
            openBanner(*banner);
    });
    entry->addWidget(m_banner);
    m_bannerEmpty = new HomeEmptySection(QStringLiteral("暂无进行中的精选活动"), style.bannerMinHeight, band);
    entry->addWidget(m_bannerEmpty);
    entry->addSpacing(8);
    // The maker was moved into its member by the constructor's initialiser list, so it can be
    // called here; it supplies the state for this entry.
    m_companionEntry = new CompanionHomeEntry(m_companionEntryState(), band);
    connect(m_companionEntry, &CompanionHomeEntry::openRequested, this, &HomePage::push);
    entry->addWidget(m_companionEntry);

    m_tabs = new IndustryTabs(band);
    // The index is a position in view.categories, because renderEntry builds the labels from that
    // list in order.
    connect(m_tabs, &IndustryTabs::selected, this, [this](int index) { m_state->selectCategory(index); });
    entry->addWidget(m_tabs);

    m_operations = new QWidget(band);
    // renderOperations casts this layout back to QVBoxLayout without a check, so the type must not
    // change here alone.
    auto *operations = new QVBoxLayout(m_operations);
    operations->setContentsMargins(0, 0, 0, 8);
    operations->setSpacing(0);
    entry->addWidget(m_operations);
    column->addWidget(band);
}

// Holds three alternatives under one header: skeletons while there is no content, the list when
// there are creators, and the empty box when there are none.
void HomePage::buildFeaturedSection(QVBoxLayout *column)
{
    const int rowHeight = HallCreatorCard::preferredHeight();
    m_featured = homeBand(this, false);
    // 44 px for the header plus one row of cards. Each of the three alternatives is rowHeight
    // tall, so the section keeps its height when one replaces another.
    m_featured->setFixedHeight(rowHeight + 44);
    auto *featured = new QVBoxLayout(m_featured);
    featured->setContentsMargins(0, 0, 0, 0);
    featured->setSpacing(0);
    m_featuredHeader = new HomeSectionHeader(QStringLiteral("精选推荐"), QStringLiteral("查看全部"), m_featured);
    m_featuredHeader->setFixedHeight(44);
    connect(m_featuredHeader, &HomeSectionHeader::actionRequested, this,
        [this] { push(m_state->state().hallOfFameLocation()); });
    featured->addWidget(m_featuredHeader);

    m_creatorSkeletons = new QWidget(m_featured);
    auto *skeletons = new QHBoxLayout(m_creatorSkeletons);
    skeletons->setContentsMargins(kHomePageMargin, 0, kHomePageMargin, 0);
    skeletons->setSpacing(kHomeCreatorGap);
    skeletons->addWidget(new HomeLoadingCard(HomeLoadingCard::Kind::Creator, m_creatorSkeletons));
    skeletons->addWidget(new HomeLoadingCard(HomeLoadingCard::Kind::Creator, m_creatorSkeletons));
    // Keeps the two fixed-size cards at the left; without it the spare width would be spread
    // around them.
    skeletons->addStretch(1);
    featured->addWidget(m_creatorSkeletons);

    m_creatorImages = new MessageTimelineImages(this);
    m_creatorImages->setLoader(m_container.read(imageLoaderProvider).get());
    m_creatorModel = new HomeFeaturedCreatorModel(this);
    m_creatorDelegate = new HallCreatorCardDelegate(m_creatorImages, this);
    m_creatorDelegate->setSideMargin(kHomePageMargin);
    m_creatorDelegate->setSpacing(kHomeCreatorGap);
    m_creatorList = new QListView(m_featured);
    m_creatorList->setObjectName(QStringLiteral("home-featured-creators"));
    m_creatorList->setFlow(QListView::LeftToRight);
    m_creatorList->setWrapping(false);
    m_creatorList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_creatorList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_creatorList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_creatorList->setFrameShape(QFrame::NoFrame);
    m_creatorList->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, the viewport would receive mouse moves only while a button is held down,
    // and the delegate could not react to hovering.
    m_creatorList->setMouseTracking(true);
    m_creatorList->setFixedHeight(rowHeight);
    // The viewport's own fill and the style sheet's background both have to be out of the way for
    // the page's background to show between the cards.
    m_creatorList->viewport()->setAutoFillBackground(false);
    m_creatorList->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_creatorList->setModel(m_creatorModel);
    m_creatorList->setItemDelegate(m_creatorDelegate);
    // The delegate paints the cards, so a picture that arrives later needs a repaint. The signal
    // goes to the viewport because that is the widget the items are drawn on, and several update()
    // calls in a row are merged into one paint.
    connect(m_creatorImages, &MessageTimelineImages::pictureReady, m_creatorList->viewport(), qOverload<>(&QWidget::update));
    connect(m_creatorDelegate, &HallCreatorCardDelegate::cardClicked, this,
        [this](qint64 id) { push(AppRoutes::creatorDetailPath(id)); });
    connect(m_creatorDelegate, &HallCreatorCardDelegate::followClicked, this,
        [this](qint64 id) { m_state->toggleCreatorFollow(id); });
    featured->addWidget(m_creatorList);
    m_creatorEmpty = new HomeEmptySection(QStringLiteral("暂无符合条件的 UP 主"), 0, m_featured);
    // Gives the empty box its side margins and the height of a row. The box is made with height 0
    // and therefore fills the holder.
    auto *emptyHolder = new QWidget(m_featured);
    auto *emptyLayout = new QVBoxLayout(emptyHolder);
    emptyLayout->setContentsMargins(kHomePageMargin, 0, kHomePageMargin, 0);
    // Makes the holder the box's parent. renderFeatured relies on this: it shows and hides
    // parentWidget(), as hiding the box alone would leave a blank row.
    emptyLayout->addWidget(m_creatorEmpty);
    emptyHolder->setFixedHeight(rowHeight);
    featured->addWidget(emptyHolder);
    column->addWidget(m_featured);
}

// The header goes straight into the column, outside m_posts, so it keeps taking clicks while
// renderPosts locks the band below it.
void HomePage::buildPostsSection(QVBoxLayout *column)
{
    auto *postsHeader = new HomeSectionHeader(QStringLiteral("新人发光"), QStringLiteral("寻找宝藏"), this);
    connect(postsHeader, &HomeSectionHeader::actionRequested, this, [this] { push(QStringLiteral("/treasure-creators")); });
    column->addWidget(postsHeader);

    m_posts = homeBand(this, false);
    auto *posts = new QVBoxLayout(m_posts);
    posts->setContentsMargins(kHomePageMargin, 0, kHomePageMargin, 32);
    posts->setSpacing(0);
    m_postSkeleton = new HomeLoadingCard(HomeLoadingCard::Kind::Post, m_posts);
    posts->addWidget(m_postSkeleton);
    m_postModel = new HomeNewCreatorPostModel(this);
    // Created before the card list, which takes it in its constructor. Like the model and the card
    // list it is a child of the page and is destroyed with it.
    m_postActions = new PostListActions(m_container, makePostListActionsHost(m_container, this), this);
    m_postCards = new PostFeedCardList(PostMediaSource(m_container), m_postActions, this);
    m_postList = new HomePostListView(m_posts);
    m_postList->setObjectName(QStringLiteral("home-new-creator-posts"));
    m_postList->setSpacing(6);
    m_postList->setModel(m_postModel);
    m_postList->setItemDelegate(m_postCards->delegate());
    m_postCards->attach(m_postList);
    connect(m_postCards, &PostFeedCardList::postActivated, this,
        [this](const FeedPost &post) { push(AppRoutes::postDetailPath(post.id)); });
    connect(m_postCards, &PostFeedCardList::followActivated, this,
        [this](const FeedPost &post) { m_state->togglePostFollow(post.id); });
    posts->addWidget(m_postList);
    m_postEmpty = new HomeEmptySection(QStringLiteral("暂无新人内容，去发现页看看吧"), 128, m_posts);
    posts->addWidget(m_postEmpty);
    column->addWidget(m_posts);
}

QListView *HomePage::creatorList() const
{
    return m_creatorList;
}

QListView *HomePage::postList() const
{
    return m_postList;
}

// Registers a builder that makes a new page with its own HomePageState each time the route is
// built. The builder keeps a plain pointer to the container, which must therefore outlive it.
void HomePage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // A QPointer, since the captured copies in the builder and in its pages may be used after the
    // navigation object is destroyed; the lookup then yields null.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/home"), [navigation, providers](const RouteState &) -> QWidget * {
        auto *page = new HomePage(*providers, std::make_unique<HomePageState>(*providers),
            [providers] { return std::make_unique<CompanionHomeEntryState>(*providers); });
        // A lookup instead of a navigator, because the page is not yet placed anywhere while it is
        // being built. It is asked again for each navigation.
        page->setNavigatorLookup([navigation](QWidget *shown) { return navigation ? navigation->navigatorOf(shown) : nullptr; });
        return page;
    });
}

// Null when no lookup was set or the navigation object is gone. Both callers pass the result on
// unchecked.
RouteNavigator *HomePage::navigator()
{
    return m_navigatorOf ? m_navigatorOf(this) : nullptr;
}

// The navigation runs as a task of its own, so the click handler returns at once and does not
// learn the outcome.
void HomePage::push(const QString &location)
{
    fireAndForget(GuardedNavigation::pushGuarded(navigator(), location));
}

// Shared by the banner and the operation rows, which both hold a HomeBanner.
void HomePage::openBanner(const HomeBanner &banner)
{
    const std::shared_ptr<BannerUrlOpener> opener = m_container.read(bannerUrlOpenerProvider);
    // Stays empty without an opener. Otherwise the lambda holds its own shared pointer, which
    // keeps the opener alive after this method has returned.
    HomeOperationOpening::Launch launch;
    if (opener)
        launch = [opener](std::optional<QString> url) { return opener->open(std::move(url)); };
    fireAndForget(HomeOperationOpening::open(navigator(), this, std::move(launch), banner));
}

// The one entry for a reload by the user: the frame's gesture and keys, the notice's retry and the
// buttons on the error and empty cards all end here.
void HomePage::pullToRefresh()
{
    fireAndForget(m_state->refresh(false));
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event comes each time the page is shown again, for example on returning to its tab.
    // The flag is set before the timer starts, so a second show cannot queue a second request.
    if (m_permissionsAsked)
        return;
    m_permissionsAsked = true;
    // After the first frame is drawn.
    QTimer::singleShot(0, this, &HomePage::askStartupPermissions);
}

void HomePage::askStartupPermissions()
{
    // The page may have been hidden between the show event and the timer. If it was destroyed, the
    // timer does not call this at all, since the page is its context object.
    if (!isVisible())
        return;
    if (const auto requester = m_container.read(appStartupPermissionRequesterProvider))
        fireAndForget(homeAskStartupPermissions(requester, this, &m_container));
}

// Drawing a HomePageView: which sections show, and what they hold.

void HomePage::render(const HomePageView &view)
{
    // Builds the same kind of key as the constructor's starting value, "home:recommend".
    m_offlineNotice->setView(QStringLiteral("home:") + view.selectedCategoryKey);
    renderEntry(view);
    renderOperations(view);
    renderFeatured(view);
    renderPosts(view);
}

void HomePage::renderEntry(const HomePageView &view)
{
    const bool refreshing = view.status.isRefreshing;
    // Two separate error signs: errorMessage shows the notice, errorTitle the larger card. Each is
    // tested on its own, so the view decides whether one, both or neither appears.
    m_notice->setVisible(view.status.errorMessage.has_value());
    if (view.status.errorMessage)
        m_notice->setMessage(*view.status.errorMessage);

    m_errorCard->setVisible(view.errorTitle.has_value());
    if (view.errorTitle)
        m_errorCard->setTitle(*view.errorTitle);
    m_errorRetry->setText(refreshing ? QStringLiteral("正在加载…") : QStringLiteral("再试一次"));
    m_errorRetry->setIcon(refreshing ? QIcon() : NuvoIcons::icon(NuvoIconShape::Refresh, NuvoColorTokens::light().onAccent, 18));
    // Disabled while a refresh runs, so this button cannot start another on top of it.
    m_errorRetry->setEnabled(!refreshing);

    m_emptyCard->setVisible(view.showEmptyCard);
    m_progress->setVisible(refreshing);

    const HomeContent *content = view.content();
    // Exactly one of the three shows: the placeholder without content, the banner with at least
    // one entry, the empty box with content but no entries.
    m_bannerPlaceholder->setVisible(!content);
    const bool hasBanners = content && !content->banners.isEmpty();
    m_banner->setVisible(hasBanners);
    m_bannerEmpty->setVisible(content && !hasBanners);
    // Also called with an empty list, which replaces banners left from an earlier view. Without
    // content the hidden banner keeps what it had.
    if (content)
        m_banner->setContent(content->banners, view.state->selectedBannerIndex);

    QStringList labels;
    for (const HomeCategory &category : view.categories)
        labels << category.name;
    m_tabs->setContent(labels, view.selectedCategory);
}

void HomePage::renderOperations(const HomePageView &view)
{
    const QList<HomeBanner> operations = view.content() ? view.content()->categoryOperations : QList<HomeBanner>();
    // The rows are rebuilt only when the list differs from the one shown, so a render for some
    // other change leaves the existing buttons alone.
    if (operations != m_shownOperations) {
        m_shownOperations = operations;
        // Deleting a widget also takes it out of its layout, so only the list of pointers needs
        // clearing. That must happen before new rows are added, or the next rebuild would delete
        // these buttons twice.
        qDeleteAll(m_operationRows);
        m_operationRows.clear();
        auto *layout = static_cast<QVBoxLayout *>(m_operations->layout());
        const NuvoTheme theme = NuvoTheme::light();
        for (const HomeBanner &operation : operations) {
            auto *row = new QPushButton(operation.title, m_operations);
            row->setObjectName(QStringLiteral("home-operation-row"));
            row->setCursor(Qt::PointingHandCursor);
            // A push button puts its icon before the text; the right-to-left direction moves the
            // chevron to the right of the title.
            row->setLayoutDirection(Qt::RightToLeft);
            row->setIcon(NuvoIcons::icon(NuvoIconShape::ChevronRight, theme.colors().faint, 16));
            row->setMinimumHeight(44);
            row->setFlat(true);
            row->setStyleSheet(QStringLiteral("QPushButton { text-align: right; padding: 0 4px; border: none; "
                                              "border-bottom: 1px solid %1; color: %2; font-size: 14px; }")
                                   .arg(theme.colors().outline.name(), theme.colors().text.name()));
            // The banner is captured by value, so the row can still open it after the view it came
            // from is gone.
            connect(row, &QPushButton::clicked, this, [this, operation] { openBanner(operation); });
            layout->addWidget(row);
            m_operationRows << row;
        }
    }
    // While locked the previous category's rows are drawn but take no clicks.
    m_operations->setAttribute(Qt::WA_TransparentForMouseEvents, view.locked);
}

void HomePage::renderFeatured(const HomePageView &view)
{
    // The lock covers the whole section, so the header's link stops taking clicks along with the
    // cards.
    m_featured->setAttribute(Qt::WA_TransparentForMouseEvents, view.locked);
    const HomeContent *content = view.content();
    const bool hasCreators = content && !content->featuredCreators.isEmpty();
    m_creatorSkeletons->setVisible(!content);
    m_creatorList->setVisible(hasCreators);
    m_creatorEmpty->parentWidget()->setVisible(content && !hasCreators);
    // Stays empty without content, and setRows then clears the model behind the hidden list.
    QList<HomeFeaturedCreatorRow> rows;
    if (content) {
        for (const HomeCreator &creator : content->featuredCreators) {
            HomeFeaturedCreatorRow row;
            row.creatorId = creator.id;
            UserDisplayNameArgs person;
            person.creatorId = creator.id;
            row.card.name = UserDisplayNameContext::userName(m_creatorList, creator.name, person);
            row.card.tag = creator.tag;
            row.card.intro = creator.intro;
            row.card.avatarUrl = creator.avatarUrl;
            row.card.isFollowing = creator.isFollowing;
            // Viewers get no follow button on their own card: for viewer 7, creator 7 has none and
            // creator 8 has one. Without a viewer id every card has it.
            row.card.showFollowButton = !view.viewerCreatorId || creator.id != *view.viewerCreatorId;
            rows << row;
        }
    }
    m_creatorModel->setRows(rows);
}

void HomePage::renderPosts(const HomePageView &view)
{
    m_posts->setAttribute(Qt::WA_TransparentForMouseEvents, view.locked);
    const HomeContent *content = view.content();
    const bool hasPosts = content && !content->newCreatorPosts.isEmpty();
    // The same three-way choice as for the creators, here without a shared height, so the page's
    // length may change with the result.
    m_postSkeleton->setVisible(!content);
    m_postList->setVisible(hasPosts);
    m_postEmpty->setVisible(content && !hasPosts);
    QList<PostFeedCardContent> cards;
    if (content) {
        for (const HomePost &post : content->newCreatorPosts) {
            UserDisplayNameArgs person;
            person.creatorId = post.creatorId;
            // The name is resolved now and stored in the card as plain text; it stays as it is
            // until the next render.
            const QString name = UserDisplayNameContext::userName(m_postList, post.creatorName, person);
            // The test is on the post's creator, so the viewer's own posts carry no follow button,
            // and without a viewer id all of them do.
            const bool showFollow = !view.viewerCreatorId || post.creatorId != *view.viewerCreatorId;
            cards << NewCreatorPostCard::content(post, showFollow, name);
        }
    }
    // Runs for an empty list as well, so cards of an earlier view do not stay in the model.
    m_postModel->setCards(cards);
}
