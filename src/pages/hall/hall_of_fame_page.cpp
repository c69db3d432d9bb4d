/*
 * Draws a ranked list of creators with quick sorts and category tabs, and keeps it in step with
 * view models read from a ProviderContainer. User actions go to the view model; the container's
 * listeners then call render(), which picks the loading, error or list view and fills the list
 * model. render() ends in syncSummaries(), which ties the extra card data to a scope string, so a
 * new query, category or refresh starts with empty summaries. Scrolling, resizing and rendering
 * start a short timer, after which reportVisible() names the rows on screen. m_active gates this
 * background work and is off while the page is hidden or another route opened from it is on top.
 */
#include "pages/hall/hall_of_fame_page.h"

#include "api/interests/interest_catalog_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/common/nuvo_toast.h"
#include "components/creator/creator_discovery_header.h"
#include "components/hall/hall_ranking_delegate.h"
#include "components/hall/hall_ranking_list_model.h"
#include "components/hall/hall_ranking_style.h"
#include "components/messages/message_timeline_images.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/images/image_loader_provider.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/hall/hall_relabel_ticker.h"
#include "viewmodels/hall/hall_summary_providers.h"
#include "viewmodels/hall/home_creator_filter_selection.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Distance in pixels from the end of the list at which more creators are asked for. With a scroll
// maximum of 2000, a value of 1721 leaves 279 and loads, while 1720 leaves 280 and does not.
constexpr int kHallLoadMoreDistance = 280;
// Each scroll step restarts the timer, so rows are reported once the list has been still for this
// long, not for every row that passes by.
constexpr int kHallVisibleDebounceMs = 100;

// The label is made without a parent; the layout it is added to gives it one, and with it an
// owner.
QLabel *hallCentredText(const QString &text, const NuvoTextStyle &style)
{
    auto *label = new NuvoLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(style.styleSheet());
    return label;
}

} // namespace

// m_key fixes the category of the route and the session at construction. All later reads of the
// ranking use this key, and sessionUnchanged() compares against it, so the page never moves on to
// another session's ranking. The widgets are built before the listeners are registered because
// render() uses the tabs, the body, the list and the ticker without null checks.
HallOfFamePage::HallOfFamePage(
    ProviderContainer &container, std::optional<QString> category, QPointer<RouteNavigator> navigator, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_key { std::move(category), container.read(sessionIdentityProvider) }
    , m_navigator(std::move(navigator))
{
    const HallRankingStyle &s = HallRankingStyle::standard();
    setObjectName(QStringLiteral("hall-of-fame-page"));
    // Lets the page take the focus by click or Tab, which keyPressEvent() needs to see the arrow
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    // The top: the header, the quick sorts and the categories.
    auto *top = new QWidget;
    auto *root = new QVBoxLayout(top);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *header = new CreatorDiscoveryHeader(QStringLiteral("名人堂"), QStringLiteral("精选推荐作者"));
    header->setIcon(NuvoIcons::icon(NuvoIconShape::CheckCircle, HallRankingStyle::rankColor(1), 22));
    auto *filters = new QToolButton;
    filters->setObjectName(QStringLiteral("hall-open-filters"));
    filters->setToolTip(QStringLiteral("筛选与排序"));
    filters->setIcon(NuvoIcons::icon(NuvoIconShape::Gear, s.name.color, 22));
    filters->setAutoRaise(true);
    header->setTrailing(filters);
    connect(header, &CreatorDiscoveryHeader::backRequested, this, &HallOfFamePage::backRequested);
    connect(filters, &QToolButton::clicked, this, &HallOfFamePage::openFilters);
    root->addWidget(header);
    root->addWidget(buildQuickSorts());
    m_tabs = new NuvoSlidingTabStrip;
    m_tabs->setObjectName(QStringLiteral("hall-categories"));
    connect(m_tabs, &NuvoSlidingTabStrip::tabSelected, this, &HallOfFamePage::selectIndex);
    auto *tabsBox = new QWidget;
    auto *tabsLayout = new QHBoxLayout(tabsBox);
    tabsLayout->setContentsMargins(s.listMargin, 0, s.listMargin, 0);
    tabsLayout->addWidget(m_tabs);
    root->addWidget(tabsBox);
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::underTopBar(top, s.pageBackground));
    frame->setRefreshAction([this] { refresh(); });

    AsyncBody::Options bodyOptions;
    bodyOptions.loadingText = QStringLiteral("正在加载…");
    bodyOptions.retryLabel = QStringLiteral("再试一次");
    bodyOptions.errorIcon = true;
    m_body = frame->asyncBody(bodyOptions);
    if (QPushButton *retry = m_body->messageView()->actionButton())
        retry->setObjectName(QStringLiteral("hall-retry"));
    // One retry button serves two failures. If the categories failed, a change of their kind is
    // published on the bus, since refresh() deals only with the ranking and its summaries.
    connect(m_body, &AsyncBody::retryRequested, this, [this] {
        if (!m_categoriesLoaded && m_categoriesFailed)
            StaleChange::publish(*m_container.read(entityChangeBusProvider), kInterestCategoriesKind);
        else
            refresh();
    });
    m_listBox = new QWidget;
    auto *listLayout = new QVBoxLayout(m_listBox);
    listLayout->setContentsMargins(0, s.cardGap, 0, 0);
    listLayout->setSpacing(s.cardGap);
    m_notice = hallCentredText(QString(), s.notice);
    m_notice->setObjectName(QStringLiteral("hall-notice"));
    m_empty = hallCentredText(QStringLiteral("暂无符合条件的创作者"), s.notice);
    m_loadingMore = hallCentredText(QStringLiteral("加载中…"), s.notice);
    m_images = new MessageTimelineImages(this);
    m_images->setLoader(container.read(imageLoaderProvider).get());
    m_model = new HallRankingListModel(this);
    // The delegate gets a function, not a fixed time, so a repaint asked for by the relabel ticker
    // can work with the current time.
    m_delegate = new HallRankingDelegate(m_images, [] { return Clock::system().now(); }, this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("hall-ranking-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    listLayout->addWidget(m_notice);
    listLayout->addWidget(m_empty, 1);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_loadingMore);
    m_body->showContent(m_listBox);
    m_body->showLoading();

    connect(m_images, &MessageTimelineImages::pictureReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_delegate, &HallRankingDelegate::creatorClicked, this,
        [this](qint64 id) { open(AppRoutes::creatorDetailPath(id)); });
    connect(m_delegate, &HallRankingDelegate::postClicked, this, [this](qint64 id) { open(AppRoutes::postDetailPath(id)); });
    connect(m_delegate, &HallRankingDelegate::followClicked, this, &HallOfFamePage::follow);

    m_visibleTimer = new QTimer(this);
    m_visibleTimer->setSingleShot(true);
    m_visibleTimer->setInterval(kHallVisibleDebounceMs);
    connect(m_visibleTimer, &QTimer::timeout, this, &HallOfFamePage::reportVisible);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        scheduleVisible();
        const HallOfFameViewModel *hall = viewModel();
        // A running refresh blocks loading more, so a further page is not asked for while the list
        // it would extend is being replaced.
        const bool loaded = hall && hall->state().hasValue() && hall->state().value().hasLoaded
            && !hall->state().value().isRefreshing;
        if (loaded && std::max(0, m_list->verticalScrollBar()->maximum() - value) < kHallLoadMoreDistance)
            fireAndForget(viewModel()->loadMore());
    });
    m_relabel = new HallRelabelTicker(Clock::system(), [this] { return isVisible(); }, this);
    connect(m_relabel, &HallRelabelTicker::relabel, m_list->viewport(), qOverload<>(&QWidget::update));

    // The listeners cover later changes; the two calls after them draw what the providers hold
    // now. The categories come first because render() needs them to find the selected tab.
    m_container.listen(this, hallOfFameViewModelProvider(m_key), [this](const auto &...) { render(); });
    m_container.listen(this, interestCategoriesProvider, [this](const auto &...) { renderCategories(); });
    renderCategories();
    render();
}

HallOfFamePage::~HallOfFamePage() = default;

// Looked up on each call instead of being stored, because refresh() can invalidate the provider
// and a stored pointer would then refer to the former view model. Callers check for null, and a
// coroutine should not keep the raw pointer across an await.
HallOfFameViewModel *HallOfFamePage::viewModel() const
{
    return m_container.read(hallOfFameViewModelProvider(m_key).notifier()).get();
}

// Builds the key that separates one set of summaries from the next: revision 3, no category and
// refresh 1 give "hall:3:null:1". All three values go into a single arg() call, so a category
// containing something like "%3" is not itself substituted.
QString HallOfFamePage::summaryScope(qint64 queryRevision, const std::optional<QString> &category, int refresh)
{
    return QStringLiteral("hall:%1:%2:%3")
        .arg(QString::number(queryRevision), category.value_or(QStringLiteral("null")), QString::number(refresh));
}

// Tells whether the four buttons fit side by side. Each label has four characters and the button
// 12 px of padding on either side, so at 14 px a button needs 4 * 14 + 24 = 80. Four of them plus
// a further 24 make 344: a width of 344 shares the row, 343 makes it scroll. A longer label or a
// fifth sort needs a new formula.
bool HallOfFamePage::quickSortsShareWidth(int availableWidth, qreal scaledFourteen)
{
    return availableWidth >= 4 * (4 * scaledFourteen + 24) + 24;
}

// Creates m_quickRow and m_quickScroll, which resizeEvent() uses unchecked, so it has to run in
// the constructor before the page gets its first size.
QWidget *HallOfFamePage::buildQuickSorts()
{
    const HallRankingStyle &s = HallRankingStyle::standard();
    m_quickRow = new QWidget;
    auto *layout = new QHBoxLayout(m_quickRow);
    layout->setContentsMargins(s.listMargin, s.cardGap, s.listMargin, s.cardGap);
    layout->setSpacing(s.quickGap);
    const QList<std::pair<HomeCreatorSort, QString>> sorts = { { HomeCreatorSort::comprehensive, QStringLiteral("综合推荐") },
        { HomeCreatorSort::followers, QStringLiteral("粉丝最多") }, { HomeCreatorSort::posts, QStringLiteral("作品最多") },
        { HomeCreatorSort::recentActivity, QStringLiteral("最近更新") } };
    for (const auto &[sort, label] : sorts) {
        auto *button = new QPushButton(label);
        button->setObjectName(QStringLiteral("hall-sort-") + homeCreatorSortName(sort));
        // render() reads this property back to find the button of the current sort.
        button->setProperty("hallSort", static_cast<int>(sort));
        button->setMinimumHeight(s.quickMinHeight);
        button->setCursor(Qt::PointingHandCursor);
        // A plain copy for the lambda below: before C++20 a structured binding cannot be captured.
        const HomeCreatorSort chosen = sort;
        connect(button, &QPushButton::clicked, this, [this, chosen] { applySort(chosen); });
        layout->addWidget(button, 1);
        m_quickSorts.append(button);
    }
    m_quickScroll = new QScrollArea;
    m_quickScroll->setObjectName(QStringLiteral("hall-quick-sorts"));
    m_quickScroll->setFrameShape(QFrame::NoFrame);
    m_quickScroll->setWidgetResizable(true);
    m_quickScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_quickScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_quickScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_quickScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_quickScroll->setWidget(m_quickRow);
    m_quickScroll->setFixedHeight(m_quickRow->sizeHint().height());
    return m_quickScroll;
}

// Chooses between a row that shares the width and one that scrolls. With a minimum width of 0 the
// scroll area may squeeze the row to its own width; with the natural width as minimum the row
// overflows and the horizontal bar appears.
void HallOfFamePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const HallRankingStyle &s = HallRankingStyle::standard();
    const bool share = quickSortsShareWidth(width() - 2 * s.listMargin, 14);
    // Too narrow: the buttons keep their natural width and the row scrolls (wheel or drag of the bar area).
    m_quickRow->setMinimumWidth(share ? 0 : m_quickRow->layout()->sizeHint().width());
    // The bar takes its height from inside the scroll area, so room is added for it; otherwise it
    // would cut off the bottom of the buttons.
    m_quickScroll->setFixedHeight(m_quickRow->sizeHint().height()
        + (share ? 0 : m_quickScroll->horizontalScrollBar()->sizeHint().height()));
    // Another size can bring other rows into view.
    scheduleVisible();
}

// Position 0 is the empty key of "全部", followed by the category codes in the order in which
// renderCategories() adds the labels. A tab index is therefore also an index into this list: with
// codes a and b, tab 2 is b. Both orders must change together.
QList<std::optional<QString>> HallOfFamePage::categoryKeys() const
{
    QList<std::optional<QString>> keys { std::nullopt };
    for (const InterestCategory &category : m_categories)
        keys.append(category.code);
    return keys;
}

// Until the view model has a state, the category of the route stands in, normalized as the view
// model does it, so the right tab is marked during the first load.
std::optional<QString> HallOfFamePage::selectedCategory() const
{
    const HallOfFameViewModel *hall = viewModel();
    if (hall && hall->state().hasValue())
        return hall->state().value().selection.category;
    return HallOfFameViewModel::normalizeCategory(m_key.initialCategory);
}

// False once the user session differs from the one the page was built for. Actions and results of
// awaited work are dropped then, so that nothing of one session is applied to another.
bool HallOfFamePage::sessionUnchanged() const
{
    return m_container.read(sessionIdentityProvider) == m_key.session;
}

// Categories with an error count as failed even if an older value is still there: the list is
// emptied and only "全部" remains. It ends in render() because the tabs have new labels and an
// unknown category can only be judged once the list is in.
void HallOfFamePage::renderCategories()
{
    const AsyncValue<QList<InterestCategory>> categories = m_container.read(interestCategoriesProvider);
    m_categoriesLoaded = categories.hasValue() && !categories.hasError();
    m_categoriesFailed = categories.hasError();
    m_categories = m_categoriesLoaded ? categories.value() : QList<InterestCategory>();
    QStringList labels { QStringLiteral("全部") };
    for (const InterestCategory &category : std::as_const(m_categories))
        labels.append(category.name);
    m_tabs->setLabels(labels);
    render();
}

// Draws everything from the current state and can be called at any time. The tabs and sort buttons
// are updated first, as they stay visible in all cases; then the first matching case decides the
// body: category not yet verifiable, loading, failed, or the list.
void HallOfFamePage::render()
{
    const HallRankingStyle &s = HallRankingStyle::standard();
    HallOfFameViewModel *hall = viewModel();
    const AsyncValue<HallOfFameState> value = hall ? hall->state() : AsyncValue<HallOfFameState>::loading();
    const std::optional<QString> category = selectedCategory();
    const QList<std::optional<QString>> keys = categoryKeys();
    // -1 if the category is not among the keys. The strip then marks "全部", but the -1 is kept for
    // the checks below.
    const int selected = int(keys.indexOf(category));
    m_tabs->setSelectedIndex(std::max(0, selected));
    // A route category no interest category has falls back to "全部" once the categories are known.
    if (value.hasValue() && selected < 0 && m_categoriesLoaded && !m_fallbackAsked && sessionUnchanged()) {
        // Set before the timer is started, so further renders do not queue a second request.
        m_fallbackAsked = true;
        // Deferred to the event loop because render() may be running inside a state notification,
        // where changing the selection would call it again from within. The page as context
        // cancels the call if it is destroyed first.
        QTimer::singleShot(0, this, [this] { fireAndForget(viewModel()->selectCategory(std::nullopt)); });
    }
    const HomeCreatorSort sort = value.hasValue() ? value.value().selection.sort : HomeCreatorSort::comprehensive;
    for (QPushButton *button : std::as_const(m_quickSorts)) {
        const bool chosen = button->property("hallSort").toInt() == static_cast<int>(sort);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                                             "padding: 0 12px; }")
                                  .arg((chosen ? s.quickSelected : s.quickIdle).name(),
                                      (chosen ? s.quickSelectedText : s.quickIdleText).name(),
                                      QString::number(s.quickMinHeight / 2)));
    }

    // Without the categories it cannot be told whether a category from the route exists, so its
    // list waits for them. "全部" is always found at 0 and does not wait.
    if (selected < 0 && !m_categoriesLoaded) {
        if (m_categoriesFailed)
            m_body->showError(kInitialErrorText);
        else
            m_body->showLoading();
        return;
    }
    // Asks for the page of the selected category, so the view does not depend on the overall state
    // alone. A page that has loaded once stays on screen during a refresh; one that never loaded
    // shows the spinner while refreshing and the error otherwise.
    const std::optional<HallOfFameState> page = hall ? hall->pageFor(category) : std::nullopt;
    if ((!page && !value.hasError()) || (page && !page->hasLoaded && page->isRefreshing)) {
        m_body->showLoading();
        return;
    }
    if (!page || !page->hasLoaded) {
        m_body->showError(kInitialErrorText);
        return;
    }
    m_body->showContent(m_listBox);
    // A message on a loaded page appears above the list instead of replacing it.
    m_notice->setVisible(page->message.has_value());
    m_notice->setText(page->message.value_or(QString()));
    m_empty->setVisible(page->items.isEmpty());
    m_list->setVisible(!page->items.isEmpty());
    m_loadingMore->setVisible(page->isLoadingMore);
    // Must come before syncSummaries(), which reads the sort and the activity from the model.
    m_model->setCreators(page->items, page->selection.sort);
    syncSummaries();
    // During a refresh the rows are about to change; the render that follows its end schedules the
    // report.
    if (!page->isRefreshing)
        scheduleVisible();
}

// Swaps the summary view model when the scope differs from the last one and otherwise only updates
// the ticker. This makes it cheap enough to be called on every render that shows the list.
void HallOfFamePage::syncSummaries()
{
    const HallOfFameViewModel *hall = viewModel();
    const qint64 revision = hall && hall->state().hasValue() ? hall->state().value().queryRevision : 0;
    const QString scope = summaryScope(revision, selectedCategory(), m_refreshCounter);
    if (scope != m_scope) {
        m_scope = scope;
        m_relabel->stop();
        const HallSummaryKey key { scope, m_key.session };
        // Listening keeps the auto-disposed view model of this scope alive; the previous one goes.
        m_summarySubscription = m_container.listen(hallSummaryViewModelProvider(key), [this](const HallCardMap &cards) {
            // Cards carry more than the model needs, so only their summaries are passed on. The
            // ticker is updated afterwards because new summaries can change hasActivity().
            QHash<qint64, HallSummary> summaries;
            for (auto card = cards.cbegin(); card != cards.cend(); ++card)
                summaries.insert(card.key(), card->summary);
            m_model->setSummaries(summaries);
            m_relabel->update(m_model->sort() == HomeCreatorSort::recentActivity, m_active, m_model->hasActivity());
        });
        // Read after listening, when the view model is already held by the subscription and is not
        // disposed of straight away.
        m_summaries = m_container.read(hallSummaryViewModelProvider(key).notifier());
        // Removes the summaries of the former scope, so old data is not shown beside the new
        // query.
        m_model->setSummaries({});
    }
    // Also needed with an unchanged scope: the sort, m_active or the activity may have changed
    // since the last call.
    m_relabel->update(m_model->sort() == HomeCreatorSort::recentActivity, m_active, m_model->hasActivity());
}

void HallOfFamePage::scheduleVisible()
{
    if (m_active)
        m_visibleTimer->start();
}

// Tells the summary view model which creators are on screen. The conditions are checked here again
// because the page may have been hidden or the session changed while the timer ran.
void HallOfFamePage::reportVisible()
{
    if (!m_active || !m_summaries || !isVisible() || !sessionUnchanged())
        return;
    QList<qint64> ids;
    const QRect viewport = m_list->viewport()->rect();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The rectangle is in viewport coordinates, so partly visible rows count. A row of height
        // 120 at y = -100 still shows 20 px and is reported; one of height 90 ends above the
        // viewport and is not.
        const QRect box = m_list->visualRect(m_model->index(row));
        if (box.intersects(viewport) && box.intersected(viewport).height() > 0)
            ids.append(m_model->creatorAt(row).id);
    }
    fireAndForget(m_summaries->visible(ids, m_model->sort() == HomeCreatorSort::recentActivity));
}

// Serves the tabs and the arrow keys. An index outside the keys is ignored, so the arrows stop at
// the first and last tab instead of wrapping round.
void HallOfFamePage::selectIndex(int index)
{
    const QList<std::optional<QString>> keys = categoryKeys();
    HallOfFameViewModel *hall = viewModel();
    if (!hall || !hall->state().hasValue() || index < 0 || index >= keys.size())
        return;
    // Marks the tab at once, without waiting for the view model to finish the selection.
    m_tabs->setSelectedIndex(index);
    fireAndForget(hall->selectCategory(keys.at(index)));
}

// Changes a copy of the current selection, so the category and other filters survive a new sort.
void HallOfFamePage::applySort(HomeCreatorSort sort)
{
    HallOfFameViewModel *hall = viewModel();
    if (!hall || !hall->state().hasValue())
        return;
    HomeCreatorFilterSelection selection = hall->state().value().selection;
    selection.sort = sort;
    selection.fromHallOfFame = false;
    fireAndForget(hall->applySelection(selection));
}

// Reloads the ranking and its summaries. The summaries are reset and the counter raised before the
// ranking is asked for, so the closing render() already sees a new scope: "hall:3:null:0" becomes
// "hall:3:null:1" even though the query revision is the same.
void HallOfFamePage::refresh()
{
    if (!sessionUnchanged())
        return;
    if (m_summaries)
        m_summaries->reset(true);
    ++m_refreshCounter;
    HallOfFameViewModel *hall = viewModel();
    if (!hall || !hall->state().hasValue()) {
        // Without a state there is nothing to refresh, so the view model is dropped and built
        // anew.
        m_container.invalidate(hallOfFameViewModelProvider(m_key).notifier());
        return;
    }
    fireAndForget(hall->refresh());
    render();
}

// Switches the background work on and off. Repeated calls with the same value do nothing, which
// matters because showEvent() and the end of a pushed route can both activate the page. m_active
// is set before render(), since scheduleVisible() and the ticker read it there.
void HallOfFamePage::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Discards a report still waiting from before the switch.
    m_visibleTimer->stop();
    m_relabel->stop();
    if (m_summaries)
        m_summaries->reset(active);
    if (active)
        render();
}

// Opens a route on top and rests the page until that route is closed. The page can be destroyed in
// the meantime, hence the guarded pointer that is checked after the await.
void HallOfFamePage::open(const QString &path)
{
    if (!m_navigator)
        return;
    setActive(false);
    const QPointer<HallOfFamePage> guard(this);
    // The lambda captures nothing and takes its values as parameters: these are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone when the
    // coroutine resumes.
    auto opening = [](QPointer<RouteNavigator> navigator, QString location, QPointer<HallOfFamePage> page) -> QCoro::Task<void> {
        QCoro::Task<QVariant> pushing = GuardedNavigation::pushGuarded(std::move(navigator), std::move(location));
        (void)co_await std::move(pushing);
        if (page)
            page->setActive(true);
    };
    fireAndForget(opening(m_navigator, path, guard));
}

// Hands the current selection to the filter route and applies the one it returns. The view model
// is looked up again after the await, as it may have been replaced while the route was open.
void HallOfFamePage::openFilters()
{
    HallOfFameViewModel *hall = viewModel();
    if (!m_navigator || !hall || !hall->state().hasValue())
        return;
    HomeCreatorFilterSelection current = hall->state().value().selection;
    current.fromHallOfFame = true;
    setActive(false);
    auto filtering = [](QPointer<RouteNavigator> navigator, HomeCreatorFilterSelection selection,
                         QPointer<HallOfFamePage> page) -> QCoro::Task<void> {
        QCoro::Task<QVariant> pushing = GuardedNavigation::pushGuarded(std::move(navigator), QStringLiteral("/home/filter-sort"),
            QVariant::fromValue(selection));
        const QVariant result = co_await std::move(pushing);
        if (!page)
            co_return;
        // Comes before the checks of the result, so the page wakes up even if no selection is
        // returned.
        page->setActive(true);
        // Closing the route without a choice gives a QVariant of another type, and nothing is
        // applied. A selection made under another session is dropped too.
        if (result.metaType() != QMetaType::fromType<HomeCreatorFilterSelection>() || !page->sessionUnchanged())
            co_return;
        if (HallOfFameViewModel *model = page->viewModel()) {
            QCoro::Task<void> applying = model->applySelection(result.value<HomeCreatorFilterSelection>());
            co_await std::move(applying);
        }
    };
    fireAndForget(filtering(m_navigator, current, QPointer<HallOfFamePage>(this)));
}

void HallOfFamePage::follow(qint64 creatorId)
{
    HallOfFameViewModel *hall = viewModel();
    if (!hall)
        return;
    auto following = [](QPointer<HallOfFamePage> page, QPointer<HallOfFameViewModel> model, qint64 id) -> QCoro::Task<void> {
        QCoro::Task<bool> toggling = model->toggleFollowing(id);
        const bool ok = co_await std::move(toggling);
        // The error is shown only to someone still looking at this page in the same session; a
        // failure that arrives later stays silent.
        if (!ok && page && page->m_active && page->isVisible() && page->sessionUnchanged())
            NuvoToast::show(page, QStringLiteral("操作失败，请稍后重试"), NuvoToastType::Error);
    };
    fireAndForget(following(QPointer<HallOfFamePage>(this), QPointer<HallOfFameViewModel>(hall), creatorId));
}

// Moves from the selected category, not from the tab drawn; an unknown category counts as 0. With
// three keys, Right at index 2 asks for 3, which selectIndex() refuses. The arrow keys are
// consumed even then.
void HallOfFamePage::keyPressEvent(QKeyEvent *event)
{
    const int index = std::max(0, int(categoryKeys().indexOf(selectedCategory())));
    switch (event->key()) {
    case Qt::Key_Right:
        selectIndex(index + 1);
        return;
    case Qt::Key_Left:
        selectIndex(index - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void HallOfFamePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setActive(true);
    // setActive() returns early if the page was already active, so the report is scheduled here as
    // well.
    scheduleVisible();
}

void HallOfFamePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setActive(false);
}

// Registers the factory of the route. The navigation is held in a QPointer and may go away first,
// but the container is a plain pointer and must outlive every call of the factory and the pages it
// makes.
void HallOfFamePage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/home/hall-of-fame"), [navigation, providers](const RouteState &state) -> QWidget * {
        auto *page = new HallOfFamePage(*providers, state.queryValue(QStringLiteral("category")),
            navigation ? QPointer<RouteNavigator>(navigation->rootNavigator()) : QPointer<RouteNavigator>());
        // Pops only while this page is the current one, so a second click on the back button
        // cannot close the page underneath.
        connect(page, &HallOfFamePage::backRequested, page, [navigation, page] {
            if (navigation && navigation->isCurrent(page))
                navigation->pop();
        });
        return page;
    });
}
