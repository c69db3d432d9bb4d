/*
 * Shows three inner tabs under a sliding strip, with a busy bar, a floating publish button and one
 * view model behind them all. Its state is drawn by render(), and attach() moves the page over
 * when the provider hands out a new view model. A tab can be chosen by a tap on the strip, a drag
 * over the pages, or the value remembered from before, and each of these ends in the view model's
 * selectTab(). While a chosen tab is being animated to, m_pendingTab holds the target, and
 * m_selectionGeneration tells the timer of the latest choice from older ones.
 */
#include "pages/discover/discover_page.h"

#include "api/feed/feed_post.h"
#include "async/fire_and_forget.h"
#include "components/common/inner_tab_drag.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/common/top_safe_area_background.h"
#include "components/discover/discover_page_style.h"
#include "components/discover/discover_post_list_model.h"
#include "constants/routes/app_routes.h"
#include "pages/discover/discover_post_cards.h"
#include "pages/discover/discover_tab_body.h"
#include "pages/shell/primary_tab_swipe_registration.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "services/offline/primary_page_cache.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/offline/refresh_primary_page.h"
#include "services/offline/remembered_primary_tab.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/discover/discover_providers.h"
#include "viewmodels/discover/discover_view_model.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr QLatin1StringView kDiscoverSection("discover");
constexpr auto kDiscoverTabAnimation = std::chrono::milliseconds(220);

// Gives the name under which the page cache knows a tab. Index 0 and anything unexpected take the
// default.
QString discoverViewName(int index)
{
    switch (index) {
    case DiscoverViewState::kFollowingTab:
        return QStringLiteral("discover:following");
    case DiscoverViewState::kCommunitiesTab:
        return QStringLiteral("discover:communities");
    default:
        return QStringLiteral("discover:discovery");
    }
}

// Handed to fireAndForget() for navigation and for restoring the tab, where a failure leaves the
// page as it is.
void discoverIgnoreFailure(std::exception_ptr) {}

} // namespace

DiscoverPage::DiscoverPage(ProviderContainer &container, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    setObjectName(QStringLiteral("discover-page"));
    const QPointer<DiscoverPage> self(this);
    // The registration only asks whether this page would take the swipe; the move itself is made
    // in eventFilter().
    m_swipe = std::make_unique<PrimaryTabSwipeRegistration>(
        kPrimaryTab, [self](PrimaryTabSwipeDirection direction) { return self && self->consumeSwipe(direction); });
    setFocusPolicy(Qt::StrongFocus);
    // A tab's root: no bar.
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::noBar(s.background));
    frame->setRefreshAction([this] { retry(); });

    // White behind the window's top inset, where a system bar is drawn over the page (none on the desktop).
    auto *content = new QWidget;
    frame->setBody(new TopSafeAreaBackground(Qt::white, content));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("discover-tabs-surface"));
    strip->setAutoFillBackground(true);
    QPalette stripPalette = strip->palette();
    stripPalette.setColor(QPalette::Window, s.surface);
    strip->setPalette(stripPalette);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new NuvoSlidingTabStrip(strip);
    NuvoTabStripOptions options;
    options.paddingLeft = s.tabStripMargin;
    options.paddingRight = s.tabStripMargin;
    options.height = s.tabStripHeight;
    m_tabs->setOptions(options);
    m_tabs->setLabels({ QStringLiteral("广场"), QStringLiteral("关注"), QStringLiteral("我的社区") });
    stripLayout->addWidget(m_tabs);
    layout->addWidget(strip);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("discover-refresh-bar"));
    // An empty range makes Qt draw a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(s.progressHeight);
    m_progress->hide();
    layout->addWidget(m_progress);

    m_pageCache = m_container.read(primaryPageCacheProvider.notifier());
    m_rememberedTab = std::make_unique<RememberedPrimaryTab>(m_pageCache.get(), kDiscoverSection);
    m_viewModel = m_container.read(discoverViewModelProvider.notifier());
    // The pages start on the tab the view model already has selected, so coming back to a living
    // view model does not jump to the first tab. The strip and the page view share this one
    // controller, which keeps them in step.
    m_controller = new NuvoPageController(m_viewModel ? m_viewModel->state().selectedTab : 0, this);
    m_pages = new NuvoPageView(this);
    m_pages->setObjectName(QStringLiteral("discover-tab-view"));
    m_pages->setController(m_controller);
    m_drag = std::make_unique<InnerTabDrag>(this, m_pages);
    m_tabs->setController(m_controller);
    // Every inner tab is built at once, so each keeps its scroll position while the others show.
    for (int index = 0; index < kTabCount; ++index) {
        m_bodies[index] = new DiscoverTabBody(index, m_pages);
        // The page view shows a page once it comes into view.
        m_bodies[index]->hide();
        wireBody(m_bodies[index]);
    }
    // The view gets the bodies made in the loop above, so they have to exist before this call.
    m_pages->setPages(kTabCount, [this](int index) -> QWidget * { return m_bodies[index]; });
    layout->addWidget(m_pages, 1);

    // A child of the page and outside its layout, so it floats over the tabs; placePublishButton()
    // gives it its position.
    m_publish = new QToolButton(this);
    m_publish->setObjectName(QStringLiteral("discover-publish"));
    m_publish->setToolTip(kPublishTooltip);
    m_publish->setAccessibleName(kPublishTooltip);
    m_publish->setCursor(Qt::PointingHandCursor);
    m_publish->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, s.fabIcon, s.fabIconSize));
    m_publish->setIconSize(QSize(s.fabIconSize, s.fabIconSize));
    m_publish->setFixedSize(s.fabSize, s.fabSize);
    m_publish->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                                 .arg(s.fab.name())
                                 .arg(s.fabSize / 2));
    connect(m_publish, &QToolButton::clicked, this, [this] { openPath(AppRoutes::publishPostPath()); });

    // Connected after the strip and the pages are set up, so nothing they report during set-up is
    // taken for a choice of tab.
    connect(m_tabs, &NuvoSlidingTabStrip::tabSelected, this, &DiscoverPage::selectTabFromStrip);
    connect(m_pages, &NuvoPageView::currentPageChanged, this, &DiscoverPage::onPageChanged);
    if (const std::shared_ptr<PrimaryTabRefresh> refresh = m_container.read(primaryTabRefreshProvider)) {
        connect(refresh.get(), &PrimaryTabRefresh::generationChanged, this,
            [this](int tab, qint64 generation, bool background) {
                // The signal covers all the primary tabs, so those meant for others are dropped,
                // as is a generation of zero or less.
                if (tab != kPrimaryTab || generation <= 0 || !m_viewModel)
                    return;
                fireAndForget(m_viewModel->refresh(background));
            });
    }
    m_container.listen(this, discoverViewModelProvider.notifier(),
        [this](const std::shared_ptr<DiscoverViewModel> &viewModel) { attach(viewModel); });
    if (m_pageCache)
        m_pageCache->showView(kDiscoverSection, discoverViewName(m_controller->initialPage()));
    // This is the model already held, so attach() does not count it as replaced: it just connects
    // to it and draws.
    attach(m_viewModel);
    // Reading the remembered tab may take a while; until it is there the page shows the tab drawn
    // above.
    restoreTab();
    // Installed on the application, because a press inside the tabs goes to a child widget and
    // would not reach the page. It comes last since eventFilter() relies on the drag, the pages
    // and the controller.
    qApp->installEventFilter(this);
}

DiscoverPage::~DiscoverPage() = default;

void DiscoverPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/discover"),
        [navigation, providers](const RouteState &) -> QWidget * { return new DiscoverPage(*providers, navigation); });
}

DiscoverTabBody *DiscoverPage::body(int index) const
{
    return index >= 0 && index < kTabCount ? m_bodies[index] : nullptr;
}

// Connects one tab's signals. The handlers read m_viewModel when they run and do not capture it,
// so they reach the current one after attach() has replaced it.
void DiscoverPage::wireBody(DiscoverTabBody *body)
{
    connect(body, &DiscoverTabBody::retryRequested, this, &DiscoverPage::retry);
    connect(body, &DiscoverTabBody::loadMoreRequested, this, [this] {
        if (m_viewModel)
            fireAndForget(m_viewModel->loadMore());
    });
    connect(body, &DiscoverTabBody::moreCreatorsRequested, this, [this] { openPath(AppRoutes::hallOfFamePath()); });
    connect(body, &DiscoverTabBody::communityActivated, this,
        [this](qint64 id) { openPath(AppRoutes::communityDetailPath(id)); });
    connect(body, &DiscoverTabBody::joinRequested, this, [this](qint64 id) {
        if (m_viewModel)
            fireAndForget(m_viewModel->toggleCommunityMembership(id));
    });
    // A body without a post list returns null here and gets no cards.
    if (body->list())
        attachDiscoverPostCards(m_container, body, m_navigation ? m_navigation->rootNavigator() : nullptr,
            [this](const FeedPost &post) { openPost(post); });
}

// Binds the page to a view model, which may be null, the one already held, or a new one.
void DiscoverPage::attach(std::shared_ptr<DiscoverViewModel> viewModel)
{
    // The old connection has to go first, or attaching the same model twice would render twice for
    // each change. On the first call there is none, and disconnecting does nothing.
    QObject::disconnect(m_stateConnection);
    // Worked out before the move below empties the parameter. It is true only for a change from
    // one model to a different one, so neither the first attach nor a null counts.
    const bool replaced = m_viewModel && viewModel && viewModel != m_viewModel;
    m_viewModel = std::move(viewModel);
    if (m_viewModel)
        m_stateConnection = connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &DiscoverPage::render);
    // A holder built anew (after a publish, a deleted post, a session change) starts on its first tab: it takes
    // the tab on screen before anything is drawn, so that tab loads and not the hidden first one.
    if (replaced)
        followShownTab();
    render();
}

// During an animated move the target counts as shown and not the page going by: after a tap from
// tab 0 to tab 2 the answer is 2, even while page 1 is passing.
int DiscoverPage::shownTab() const
{
    return m_pendingTab.value_or(m_pages->currentPage());
}

// Selects the shown tab in the view model if it has another one selected. True means that a
// selection was started, and retry() builds on that.
bool DiscoverPage::followShownTab()
{
    const int shown = shownTab();
    if (!m_viewModel || m_viewModel->state().selectedTab == shown)
        return false;
    fireAndForget(m_viewModel->selectTab(shown));
    return true;
}

// Draws the state into all the bodies, also the hidden ones, so a tab is up to date when it slides
// into view. Without a view model the last picture stays.
void DiscoverPage::render()
{
    if (!m_viewModel)
        return;
    const DiscoverViewState &state = m_viewModel->state();
    for (int index = 0; index < kTabCount; ++index)
        m_bodies[index]->showState(state.tab(index));
    if (!m_pendingTab)
        m_tabs->setSelectedIndex(state.selectedTab);
    const DiscoverTabState current = state.currentTab();
    // The busy bar speaks for the selected tab only; a refresh in another tab does not show.
    m_progress->setVisible(current.isRefreshing);
    if (m_pageCache)
        m_pageCache->showView(kDiscoverSection, discoverViewName(state.selectedTab));
    // The first look at a tab loads it.
    if (!current.hasLoaded && !current.isLoading && !current.message && !m_initialLoadScheduled) {
        // Several renders can come before the timer fires, and the flag lets them schedule just
        // one load. A tab that has a message is not loaded from here, or each render after it
        // would start the load again.
        m_initialLoadScheduled = true;
        QPointer<DiscoverPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            // Cleared before the load starts, so that renders caused by the load can schedule one
            // for another tab.
            self->m_initialLoadScheduled = false;
            if (self->m_viewModel)
                fireAndForget(self->m_viewModel->ensureInitialLoad());
        });
    }
}

// Reloads the tab on screen. If selecting that tab has already set it loading, that load does the
// job and no second one is started.
void DiscoverPage::retry()
{
    if (!m_viewModel)
        return;
    // F5 and the retry buttons mean the tab on screen; selecting it, when it was not selected, starts its first
    // load, or its refresh when it is stale.
    if (followShownTab() && m_viewModel->state().currentTab().isLoading)
        return;
    // The task keeps its own share of the view model, so the refresh can finish even if attach()
    // replaces the model meanwhile.
    const std::shared_ptr<DiscoverViewModel> viewModel = m_viewModel;
    fireAndForget(refreshPrimaryPage<void>(
        m_container.read(offlineStatusSourceProvider), [viewModel] { return viewModel->refresh(); }));
}

// Moves to a tab with an animation, for a tap on the strip as well as for a drag taken up in
// eventFilter().
void DiscoverPage::selectTabFromStrip(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    fireAndForget(m_rememberedTab->select(Json(index)));
    if (!m_controller->hasClients())
        return;
    // Set before selectTab(), whose change of state may call render() at once: with a pending tab,
    // render() leaves the strip to the animation.
    m_pendingTab = index;
    const quint64 generation = ++m_selectionGeneration;
    if (m_viewModel)
        fireAndForget(m_viewModel->selectTab(index));
    m_controller->animateToPage(index, kDiscoverTabAnimation);
    QPointer<DiscoverPage> self(this);
    // The wait is 220 + 20 = 240 ms, a little longer than the animation. If tab 1 is tapped and
    // then tab 2 within that time, the first timer finds a newer generation and does nothing; the
    // second one clears the pending tab.
    QTimer::singleShot(kDiscoverTabAnimation + std::chrono::milliseconds(20), this, [self, generation] {
        if (self && self->m_selectionGeneration == generation) {
            self->m_pendingTab.reset();
            // The strip held still while the pages moved; it shows the selection again, also when nothing
            // changed since the tab loaded.
            self->render();
        }
    });
}

// Runs for each page that becomes current, by drag, animation or jump. On a tap from tab 0 to tab
// 2, page 1 stops at the check below, while page 2 matches the pending tab and is selected.
void DiscoverPage::onPageChanged(int page)
{
    fireAndForget(m_rememberedTab->select(Json(page)));
    // A page passed on the way to a tapped tab is no choice of the user.
    if (m_pendingTab && *m_pendingTab != page)
        return;
    if (m_viewModel)
        fireAndForget(m_viewModel->selectTab(page));
}

// A press ends any animated move at the nearest page, so that the user's finger and the animation
// do not pull against each other.
void DiscoverPage::pointerDown()
{
    m_rememberedTab->touched();
    // Copied before the reset, because whether a move was under way decides the rest. The raised
    // generation makes that move's timer do nothing.
    const std::optional<int> pending = m_pendingTab;
    ++m_selectionGeneration;
    m_pendingTab.reset();
    // Without a move under way the pages are left where they are.
    if (!pending)
        return;
    const std::optional<qreal> position = m_controller->page();
    // The position is fractional during a move: 1.4 settles on page 1 and 1.6 on page 2. As the
    // pending tab is already cleared, onPageChanged() accepts the page that the jump reports.
    const int shown = position ? int(std::lround(*position)) : m_pages->currentPage();
    m_controller->jumpToPage(shown);
    if (m_viewModel)
        fireAndForget(m_viewModel->selectTab(shown));
}

// Tells whether a swipe stays within the inner tabs. On the first tab a swipe to the left gives
// target 1 and true, one to the right gives -1 and false. The shell and eventFilter() both go by
// this answer.
bool DiscoverPage::consumeSwipe(PrimaryTabSwipeDirection direction) const
{
    const int selected = m_viewModel ? m_viewModel->state().selectedTab : m_pages->currentPage();
    const int target = direction == PrimaryTabSwipeDirection::left ? selected + 1 : selected - 1;
    return target >= 0 && target < kTabCount;
}

void DiscoverPage::openPath(const QString &path)
{
    if (!m_navigation)
        return;
    // The push is asynchronous, so the navigator is passed as a guarded pointer.
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), path),
        discoverIgnoreFailure);
}

void DiscoverPage::openPost(const FeedPost &post)
{
    openPath(AppRoutes::postDetailPath(post.id));
}

void DiscoverPage::restoreTab()
{
    const QPointer<DiscoverPage> self(this);
    // The page and the reading are parameters and not captures: a coroutine copies its parameters
    // into its frame, while captures would vanish with this lambda when restoreTab() returns,
    // before the reading is done.
    auto restore = [](QPointer<DiscoverPage> page, QCoro::Task<std::optional<Json>> reading) -> QCoro::Task<void> {
        const std::optional<Json> value = co_await std::move(reading);
        // The page may have been closed or hidden during the wait, and the store may hold nothing
        // or something other than an integer; in all these cases the current tab stays.
        if (!page || !page->isVisible() || !value || !value->is_number_integer())
            co_return;
        // Read as 64 bits and checked against the range before it is narrowed to int, so a huge
        // stored number cannot wrap around into a valid tab.
        const auto index = value->get<qint64>();
        if (index < 0 || index >= kTabCount)
            co_return;
        // A jump and not an animation, so no pending tab is involved.
        if (page->m_controller->hasClients())
            page->m_controller->jumpToPage(int(index));
        if (page->m_viewModel) {
            QCoro::Task<void> selecting = page->m_viewModel->selectTab(int(index));
            co_await std::move(selecting);
        }
    };
    fireAndForget(restore(self, m_rememberedTab->restore()), discoverIgnoreFailure);
}

void DiscoverPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_swipe->attach(this);
    placePublishButton();
}

void DiscoverPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePublishButton();
}

// Puts the button in the bottom right corner, one margin from both edges, and raises it over the
// pages it overlaps. Being outside the layout, it has to be placed again at each change of size.
void DiscoverPage::placePublishButton()
{
    const DiscoverPageStyle &s = DiscoverPageStyle::standard();
    m_publish->move(width() - s.fabMargin - s.fabSize, height() - s.fabMargin - s.fabSize);
    m_publish->raise();
}

bool DiscoverPage::eventFilter(QObject *watched, QEvent *event)
{
    // A drag over the inner tabs moves to the neighbouring one. Past the first or last tab the shell's own drag
    // takes over, as the swipe consumer then answers false.
    const InnerTabDrag::Step step = m_drag->feed(watched, event);
    // Handled before the swipe, so that a move still running is settled before a new target is
    // worked out.
    if (step.firstPress)
        pointerDown();
    if (!step.swipe || !consumeSwipe(*step.swipe))
        return false;
    // The same sum as in consumeSwipe(), whose answer above has already shown the target to be
    // within range.
    const int selected = m_viewModel ? m_viewModel->state().selectedTab : m_pages->currentPage();
    const int target = *step.swipe == PrimaryTabSwipeDirection::left ? selected + 1 : selected - 1;
    // After the shell has looked at the same release, so it still sees the tab the drag started on.
    QPointer<DiscoverPage> self(this);
    // The target is fixed now and only the move is put off, so it does not depend on what is
    // selected by the time the timer fires.
    QTimer::singleShot(0, this, [self, target] {
        if (self)
            self->selectTabFromStrip(target);
    });
    // The event is not consumed, even when the swipe is used here: the widget under the pointer
    // and the shell still need the release.
    return false;
}
