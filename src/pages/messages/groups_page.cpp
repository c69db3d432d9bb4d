/*
 * Builds a page with one list per inner tab, where the view model holds the search text and the
 * current tab. Input goes to the view model or to the page controller, and render() carries the
 * state back to the field, the strip and the lists. A tapped tab runs from selectTab() through the
 * controller's animation to onPageChanged(), which is where the view model learns of it. The tab
 * remembered from before is read asynchronously once the page is built. The menu and the search
 * sheet are coroutines that may resume after the page is gone, so they check guarded pointers
 * before going on.
 */
#include "pages/messages/groups_page.h"

#include "async/fire_and_forget.h"
#include "components/chat/groups_page_style.h"
#include "components/common/anchored_action_menu.h"
#include "components/common/inner_tab_drag.h"
#include "components/common/nuvo_icon_cache.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/common/top_safe_area_background.h"
#include "constants/routes/app_routes.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/messages/group_code_search_sheet.h"
#include "pages/shell/primary_tab_swipe_registration.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/offline/primary_page_cache.h"
#include "services/offline/primary_page_cache_providers.h"
#include "services/offline/remembered_primary_tab.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/json.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/chat_group_collection_view_model.h"
#include "viewmodels/messages/group_code_search_view_model.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Section name given both to the remembered tab and to each showView() call of this page.
constexpr QLatin1StringView kGroupsSection("groups");
constexpr auto kGroupsTabAnimation = std::chrono::milliseconds(220);

// Error handler for the detached tasks below: a failed menu, push or tab memory is dropped without
// a message to the user.
void groupsPageIgnore(std::exception_ptr) {}

// Three short lines with a tick before the first: the list of requests to look through.
QIcon groupsChecklistIcon(const QColor &color, int size)
{
    // The pixmap has twice the logical size and a pixel ratio of 2, so the painter still works in
    // logical units: a size of 20 gives 40 by 40 pixels addressed as 0 to 20.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = size / 10.0;
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int line = 0; line < 3; ++line) {
        // Rows at a quarter, half and three quarters of the height: 5, 10 and 15 for a size of 20.
        const qreal y = size * (0.25 + 0.25 * line);
        painter.drawLine(QPointF(size * 0.42, y), QPointF(size * 0.88, y));
    }
    painter.drawPolyline(QPolygonF({ QPointF(size * 0.1, size * 0.25), QPointF(size * 0.18, size * 0.33),
        QPointF(size * 0.32, size * 0.16) }));
    // No brush is set, yet the dots come out solid: a pen one stroke wide on a circle of half a
    // stroke's radius covers everything from the centre out to a full stroke. For a size of 20 the
    // stroke is 2 and the dot 4 across.
    painter.drawEllipse(QPointF(size * 0.2, size * 0.5), stroke / 2, stroke / 2);
    painter.drawEllipse(QPointF(size * 0.2, size * 0.75), stroke / 2, stroke / 2);
    return QIcon(pixmap);
}

} // namespace

GroupsPage::Holders GroupsPage::Holders::of(ProviderContainer &container)
{
    // Both factories keep the container's address, so the container has to outlive every call of
    // them.
    ProviderContainer *providers = &container;
    Holders holders;
    // Made at once and without a parent; the GroupsPage constructor adopts it. The list and search
    // holders are made only when their factories are called.
    holders.page = new GroupsPageViewModel;
    holders.list = [providers](ChatGroupCollectionScope scope) {
        return new ChatGroupCollectionViewModel(scope, ChatGroupCollectionViewModel::fromContainer(*providers));
    };
    holders.codeSearch = [providers](std::function<bool()> isCurrent) {
        return new GroupCodeSearchViewModel(*providers, std::move(isCurrent));
    };
    return holders;
}

// The order of the steps matters. The bodies exist before setPages() can ask for one, the
// connections are made before the first refresh generation and render(), and restoreTab() comes
// late because its answer goes through the view model and the controller. Only codeSearch is moved
// out of the holders, so the list factory can still be called for each tab.
GroupsPage::GroupsPage(ProviderContainer &container, Holders holders, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(navigation)
    , m_viewModel(holders.page)
    , m_makeCodeSearch(std::move(holders.codeSearch))
{
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    setObjectName(QStringLiteral("groups-page"));
    m_viewModel->setParent(this);
    const QPointer<GroupsPage> self(this);
    // The consumer is kept outside the page, so it holds a guarded pointer and answers false once
    // the page is gone.
    m_swipe = std::make_unique<PrimaryTabSwipeRegistration>(
        kPrimaryTab, [self](PrimaryTabSwipeDirection direction) { return self && self->consumeSwipe(direction); });
    m_pageCache = m_container.read(primaryPageCacheProvider.notifier());
    // This gets a bare pointer to the cache. m_pageCache is declared before m_rememberedTab and so
    // is destroyed after it; swapping the two members would break that.
    m_rememberedTab = std::make_unique<RememberedPrimaryTab>(m_pageCache.get(), kGroupsSection);

    // A tab's root: no bar of the frame's, the header is the page's own, over the lists' colour.
    NuvoScreenFrameOptions frameOptions;
    frameOptions.bar = NuvoScreenFrameOptions::Bar::none;
    frameOptions.background = s.content;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    auto *content = new QWidget;
    screen->setBody(new TopSafeAreaBackground(s.header, content));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    auto *surface = new QWidget(content);
    surface->setObjectName(QStringLiteral("groups-content-surface"));
    auto *surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(0, 0, 0, 0);
    m_controller = new NuvoPageController(0, this);
    m_pages = new NuvoPageView(surface);
    m_pages->setObjectName(QStringLiteral("groups-tab-view"));
    m_pages->setController(m_controller);
    m_tabs->setController(m_controller);
    m_drag = std::make_unique<InnerTabDrag>(this, m_pages);
    for (int index = 0; index < GroupsPageViewModel::kTabCount; ++index) {
        const GroupsTabKind kind = GroupsPageViewModel::kindAt(index);
        ChatGroupCollectionBody::Options options;
        options.scope = kind == GroupsTabKind::recommended ? ChatGroupCollectionScope::recommended
            : kind == GroupsTabKind::managed                ? ChatGroupCollectionScope::managed
                                                            : ChatGroupCollectionScope::joined;
        options.icon = NuvoIconShape::People;
        options.emptyTitle = GroupsPageViewModel::emptyTitle(kind);
        options.background = s.content;
        m_bodies[index]
            = new ChatGroupCollectionBody(m_container, m_navigation, options, holders.list(options.scope), m_pages);
        m_bodies[index]->setObjectName(kind == GroupsTabKind::recommended
                ? QStringLiteral("recommended")
                : QStringLiteral("mine-") + GroupsPageViewModel::name(kind));
        m_bodies[index]->hide();
    }
    m_pages->setPages(GroupsPageViewModel::kTabCount, [this](int index) -> QWidget * { return m_bodies[index]; });
    surfaceLayout->addWidget(m_pages);
    layout->addWidget(surface, 1);

    connect(m_tabs, &NuvoSlidingTabStrip::tabSelected, this,
        [this](int index) { selectTab(GroupsPageViewModel::kindAt(index)); });
    connect(m_pages, &NuvoPageView::currentPageChanged, this, &GroupsPage::onPageChanged);
    connect(m_viewModel, &StateHolderBase::stateChanged, this, &GroupsPage::render);
    if (const std::shared_ptr<PrimaryTabRefresh> refresh = m_container.read(primaryTabRefreshProvider)) {
        // Generations of other primary tabs are ignored. The values in the signal are not used:
        // applyRefreshGeneration() reads them from the store, so this path and the first call
        // below work alike.
        connect(refresh.get(), &PrimaryTabRefresh::generationChanged, this, [this](int tab, qint64, bool) {
            if (tab == kPrimaryTab)
                applyRefreshGeneration();
        });
    }
    applyRefreshGeneration();
    if (m_pageCache)
        m_pageCache->showView(kGroupsSection, QStringLiteral("groups:joined"));
    render();
    restoreTab();
    // The filter sits on the application, so eventFilter() sees the events of all its objects and
    // not just those of this page. Qt drops the filter when the page is destroyed.
    qApp->installEventFilter(this);
}

// Defined here because the header only forward-declares the types behind its unique_ptr members,
// and destroying those needs the complete types included above.
GroupsPage::~GroupsPage() = default;

void GroupsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    // Guarded, so a page built after the navigation is gone gets null; push(), the menu and the
    // search then do nothing.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/groups"),
        [navigation, providers](const RouteState &) -> QWidget * {
            return new GroupsPage(*providers, Holders::of(*providers), navigation);
        });
}

// Creates the strip, the action button, the search field and its clear button. It has to run
// before the constructor gives the strip its controller and before the first render(), which uses
// the field, the clear button and the strip unchecked.
QWidget *GroupsPage::buildHeader()
{
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("groups-header-surface"));
    // A child widget does not fill its own background by default; without this the palette colour
    // set below would not show.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, s.header);
    header->setPalette(palette);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(header);
    bar->setObjectName(QStringLiteral("groups-tab-bar"));
    bar->setFixedHeight(s.tabBarHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, s.tabStripMargin / 2, 0);
    barLayout->setSpacing(0);
    m_tabs = new NuvoSlidingTabStrip(bar);
    NuvoTabStripOptions options;
    options.paddingLeft = s.tabStripMargin;
    options.paddingRight = s.tabStripMargin;
    options.height = s.tabBarHeight;
    m_tabs->setOptions(options);
    QStringList labels;
    for (int index = 0; index < GroupsPageViewModel::kTabCount; ++index)
        labels.append(GroupsPageViewModel::label(GroupsPageViewModel::kindAt(index)));
    m_tabs->setLabels(labels);
    barLayout->addWidget(m_tabs, 1);
    m_actions = new QToolButton(bar);
    m_actions->setObjectName(QStringLiteral("groups_actions"));
    m_actions->setToolTip(QStringLiteral("社群操作"));
    m_actions->setAccessibleName(QStringLiteral("社群操作"));
    m_actions->setAutoRaise(true);
    m_actions->setCursor(Qt::PointingHandCursor);
    m_actions->setFixedSize(s.actionButton, s.actionButton);
    m_actions->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, s.icon, s.actionIcon));
    m_actions->setIconSize(QSize(s.actionIcon, s.actionIcon));
    barLayout->addWidget(m_actions);
    column->addWidget(bar);
    connect(m_actions, &QToolButton::clicked, this, [this] { fireAndForget(openActionMenu(), groupsPageIgnore); });

    auto *searchRow = new QWidget(header);
    searchRow->setObjectName(QStringLiteral("groups-search-row"));
    auto *rowLayout = new QHBoxLayout(searchRow);
    rowLayout->setContentsMargins(s.searchMargin, 0, s.searchMargin, s.searchBottom);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("groups-search-input"));
    m_search->setMinimumHeight(s.searchHeight);
    m_search->setFont(s.searchText.font);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: %2px;"
                                           " padding: 0 %3px; color: %4; }")
                                .arg(s.fieldFill.name())
                                .arg(s.searchRadius)
                                .arg(s.searchMargin / 2)
                                .arg(s.searchText.color.name()));
    m_search->addAction(NuvoIcons::icon(NuvoIconShape::Search, s.explanation.color, s.searchIcon),
        QLineEdit::LeadingPosition);
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("groups-search-clear"));
    m_clear->setToolTip(QStringLiteral("清除搜索"));
    m_clear->setAccessibleName(QStringLiteral("清除搜索"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(NuvoIcons::icon(NuvoIconShape::CancelCircle, s.explanation.color, s.clearIcon));
    m_clear->hide();
    // A layout on the line edit itself holds the clear button at the right end inside the field,
    // with the stretch taking up the rest of the width.
    auto *fieldLayout = new QHBoxLayout(m_search);
    fieldLayout->setContentsMargins(0, 0, s.searchMargin / 2, 0);
    fieldLayout->addStretch(1);
    fieldLayout->addWidget(m_clear);
    rowLayout->addWidget(m_search);
    column->addWidget(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_viewModel->setQuery(text); });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Clearing reaches setQuery() only if the field held text; clearQuery() is called in
        // either case.
        m_search->clear();
        m_viewModel->clearQuery();
    });
    return header;
}

// Runs once during construction and then on each stateChanged. It writes the whole state to the
// widgets each time, so whatever is added here has to bear being repeated with nothing changed.
void GroupsPage::render()
{
    const GroupsPageState &state = m_viewModel->state();
    m_search->setPlaceholderText(GroupsPageViewModel::searchHint(state.currentTab));
    m_clear->setVisible(m_viewModel->showsClear());
    // Typing sets the query, and the changed state leads back here with the same text. Setting it
    // again would move the cursor to the end and drop the selection, so the field is written only
    // when the two differ, as after a query changed from elsewhere.
    if (m_search->text() != state.query)
        m_search->setText(state.query);
    // The enum's value serves as the page index here, in selectTab(), in restoreTab() and in
    // body(), while the bodies are filled by kindAt(index). GroupsTabKind and kindAt() therefore
    // have to keep the same order.
    m_tabs->setSelectedIndex(int(state.currentTab));
    for (ChatGroupCollectionBody *body : m_bodies)
        body->setQuery(state.query);
    if (m_pageCache)
        m_pageCache->showView(kGroupsSection, QStringLiteral("groups:") + GroupsPageViewModel::name(state.currentTab));
}

void GroupsPage::applyRefreshGeneration()
{
    const std::shared_ptr<PrimaryTabRefresh> refresh = m_container.read(primaryTabRefreshProvider);
    // Without a refresh store the lists get generation 0, not marked as background.
    const qint64 generation = refresh ? refresh->generation(kPrimaryTab) : 0;
    const bool background = refresh && refresh->isBackground(kPrimaryTab, generation);
    for (ChatGroupCollectionBody *body : m_bodies)
        body->setRefreshGeneration(generation, background);
}

// Does not set the current tab itself. It starts the animation, and the view model follows when
// the page view reports the new page to onPageChanged().
void GroupsPage::selectTab(GroupsTabKind kind)
{
    // Remembered before the early return, so tapping the tab already shown still counts as a
    // choice.
    fireAndForget(m_rememberedTab->select(Json(GroupsPageViewModel::name(kind).toStdString())), groupsPageIgnore);
    if (kind == m_viewModel->state().currentTab || !m_controller->hasClients())
        return;
    m_controller->animateToPage(int(kind), kGroupsTabAnimation);
}

// Turns a page reported by the view into the view model's current tab, whose change then renders
// the page. An index outside 0 to kTabCount - 1 is dropped before it can reach kindAt().
void GroupsPage::onPageChanged(int page)
{
    if (page < 0 || page >= GroupsPageViewModel::kTabCount)
        return;
    // After a tap selectTab() has saved this name already; a page change that did not begin there
    // is saved here.
    fireAndForget(m_rememberedTab->select(Json(GroupsPageViewModel::name(GroupsPageViewModel::kindAt(page)).toStdString())),
        groupsPageIgnore);
    m_viewModel->pageChanged(page);
}

// Asked both by the swipe registration and by eventFilter(), so the two cannot disagree on whether
// a drag belongs to the inner tabs.
bool GroupsPage::consumeSwipe(PrimaryTabSwipeDirection direction) const
{
    return m_viewModel->canConsumeInnerTabSwipe(direction);
}

void GroupsPage::restoreTab()
{
    const QPointer<GroupsPage> self(this);
    // The coroutine captures nothing and takes the page and the task as parameters. Parameters
    // live in the coroutine's own frame, while captures would die with the lambda object when
    // restoreTab() returns, before the reading may have finished.
    auto restore = [](QPointer<GroupsPage> page, QCoro::Task<std::optional<Json>> reading) -> QCoro::Task<void> {
        const std::optional<Json> value = co_await std::move(reading);
        // The tab is saved as a JSON string. With nothing saved, a value of another type, a name
        // that kindOfName() does not know or a page already gone, the current tab stays as it is.
        if (!page || !value || !value->is_string())
            co_return;
        const std::optional<GroupsTabKind> kind
            = GroupsPageViewModel::kindOfName(QString::fromStdString(value->get<std::string>()));
        if (!kind)
            co_return;
        // Set directly on the view model, so the tab is restored even while the controller has no
        // clients and the jump is skipped.
        page->m_viewModel->pageChanged(int(*kind));
        if (page->m_controller->hasClients())
            page->m_controller->jumpToPage(int(*kind));
    };
    fireAndForget(restore(self, m_rememberedTab->restore()), groupsPageIgnore);
}

QCoro::Task<void> GroupsPage::openActionMenu()
{
    if (!m_navigation)
        co_return;
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    QList<AnchoredActionMenuEntry<Action>> entries {
        { Action::find, NuvoIcons::icon(NuvoIconShape::Search, s.icon, s.menuIcon), QStringLiteral("按群号查找"),
            QStringLiteral("groups_action_find") },
        { Action::create, NuvoIcons::icon(NuvoIconShape::People, s.icon, s.menuIcon), QStringLiteral("发起群聊"),
            QStringLiteral("groups_action_create") },
        { Action::invitations, NuvoIconCache::icon("groups-checklist", { NuvoIconCache::key(s.icon), s.menuIcon },
                                       [&] { return groupsChecklistIcon(s.icon, s.menuIcon); }),
            QStringLiteral("群申请"),
            QStringLiteral("groups_action_invitations") },
    };
    // The page can be destroyed while the menu is open; after the co_await no member may be
    // touched until self has been checked.
    const QPointer<GroupsPage> self(this);
    const QPointer<QToolButton> anchor(m_actions);
    auto showing = GuardedNavigation::runGuardedModal(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)),
        [anchor, entries]() { return showAnchoredActionMenu<Action>(anchor, entries, QStringLiteral("groups_actions_surface")); });
    // The outer optional comes from the guarded modal, the inner one from the menu. Both must hold
    // a value before the double dereference below.
    const std::optional<std::optional<Action>> chosen = co_await std::move(showing);
    // Only an answer of the menu, while the header is still there.
    if (!self || !anchor || !chosen || !*chosen)
        co_return;
    self->runAction(**chosen);
}

void GroupsPage::runAction(Action action)
{
    // No default branch, so compilers that check switches over enums can warn when an action is
    // added without its case.
    switch (action) {
    case Action::find:
        fireAndForget(searchByCode(), groupsPageIgnore);
        return;
    case Action::create:
        push(kCreateLocation);
        return;
    case Action::invitations:
        push(kInvitationsLocation);
        return;
    case Action::scan:
        push(kScanLocation);
        return;
    }
}

// Opens the search sheet and pushes the detail page of the group it returns, provided that the
// session is still the one in which the search began.
QCoro::Task<void> GroupsPage::searchByCode()
{
    if (!m_navigation)
        co_return;
    // Noted before the sheet opens; isCurrent() compares later readings with this one.
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    const QPointer<GroupsPage> self(this);
    ProviderContainer *providers = &m_container;
    // False once the page is gone, the identity differs or the termination barrier is up. The page
    // is tested first, so the providers are not read on behalf of a page that no longer exists.
    const std::function<bool()> isCurrent = [self, providers, identity] {
        return self && providers->read(sessionIdentityProvider) == identity
            && !providers->read(sessionTerminationBarrierProvider);
    };
    // Ties the session check to the factory, so the sheet can make its holder without an argument.
    // The factory is copied into the lambda and does not reach back into the page.
    const std::function<GroupCodeSearchViewModel *()> makeHolder
        = [make = m_makeCodeSearch, isCurrent] { return make(isCurrent); };
    auto showing = GuardedNavigation::runGuardedModal(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)),
        [self, makeHolder]() { return showGroupCodeSearchSheet(self, makeHolder); });
    const std::optional<std::optional<qint64>> chosen = co_await std::move(showing);
    // The session may have changed while the sheet was open; a group id found under the earlier
    // one is not opened then.
    if (!self || !chosen || !*chosen || !isCurrent())
        co_return;
    self->push(AppRoutes::chatGroupDetailPath(**chosen));
}

// Starts the navigation and does not wait for it: the pushed page's result is not used. Without a
// navigation nothing happens.
void GroupsPage::push(const QString &location)
{
    if (!m_navigation)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), location),
        groupsPageIgnore);
}

void GroupsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page is shown anew each time it comes back into view, so attach() has to bear repeated
    // calls with the same widget.
    m_swipe->attach(this);
}

// Returns false on every path, so the watched events still reach their targets; changing the tab
// is only a side effect.
bool GroupsPage::eventFilter(QObject *watched, QEvent *event)
{
    // A drag over the lists moves to the neighbouring inner tab; past the first or last one the shell's own
    // drag takes over, as the swipe consumer then answers false.
    const InnerTabDrag::Step step = m_drag->feed(watched, event);
    if (step.firstPress)
        m_rememberedTab->touched();
    if (!step.swipe || !consumeSwipe(*step.swipe))
        return false;
    const int current = int(m_viewModel->state().currentTab);
    // A left swipe goes to the next index, from 1 to 2, and a right swipe to the one before, from
    // 1 to 0. The target is not range-checked here: it relies on consumeSwipe() having refused a
    // swipe past either end.
    const int target = *step.swipe == PrimaryTabSwipeDirection::left ? current + 1 : current - 1;
    QPointer<GroupsPage> self(this);
    // A zero timer fires only after control is back in the event loop, so the page change does not
    // begin in the middle of filtering an event.
    QTimer::singleShot(0, this, [self, target] {
        if (self)
            self->selectTab(GroupsPageViewModel::kindAt(target));
    });
    return false;
}
