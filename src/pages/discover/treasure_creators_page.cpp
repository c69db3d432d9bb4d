/*
 * Shows the weekly star and a grid of creators, and lets the user open or follow them.
 * registerPages builds the page with the current view model and passes later ones to attach, which
 * listens to its state and calls render. render chooses between the loading view, the error view
 * and the grid, and showState fills the star card and the grid model. Clicks go the other way: the
 * star card's signals and the hit tests on the painted grid tiles end in openCreator or
 * toggleFollow.
 */
#include "pages/discover/treasure_creators_page.h"

#include "api/creator/creator_summary.h"
#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_toast.h"
#include "components/creator/creator_discovery_header.h"
#include "components/discover/treasure_creator_grid_delegate.h"
#include "components/discover/treasure_creator_grid_model.h"
#include "components/discover/treasure_creators_style.h"
#include "components/discover/treasure_weekly_star_card.h"
#include "components/messages/message_timeline_images.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "components/discover/treasure_section_heading.h"
#include "providers/provider_container.h"
#include "providers/state_holder.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/discover/treasure_creators_providers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TreasureCreatorsPage::TreasureCreatorsPage(
    std::shared_ptr<TreasureCreatorsViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    setObjectName(QStringLiteral("treasure-creators-page"));
    setFocusPolicy(Qt::StrongFocus);
    m_header = new CreatorDiscoveryHeader(kTitle, kSubtitle);
    connect(m_header, &CreatorDiscoveryHeader::backRequested, this, [this] {
        if (m_navigation && !m_navigation->pop())
            m_navigation->go(QStringLiteral("/home"));
    });
    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::underTopBar(m_header, theme.colors().background));
    frame->setRefreshAction([this] { reload(); });

    // A failed load shows only the reload button.
    AsyncBody::Options options;
    options.retryLabel = kReloadText;
    options.filledRetry = true;
    m_body = frame->asyncBody(options);
    m_reload = m_body->messageView()->actionButton();
    m_reload->setObjectName(QStringLiteral("treasure-creators-reload"));
    m_reload->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, theme.colors().onAccent, 18));
    connect(m_body, &AsyncBody::retryRequested, this, &TreasureCreatorsPage::reload);

    m_grid = new NuvoListView(m_body);
    m_grid->setObjectName(QStringLiteral("treasure-creators-grid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_model = new TreasureCreatorGridModel(this);
    m_images = new MessageTimelineImages(this);
    QPointer<NuvoListView> gridView(m_grid);
    m_delegate = new TreasureCreatorGridDelegate(
        m_model, m_images,
        [gridView](const CreatorSummary &creator) {
            UserDisplayNameArgs person;
            person.creatorId = creator.id;
            return gridView ? UserDisplayNameContext::userName(gridView, creator.displayName, person)
                            : creator.displayName;
        },
        this);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setModel(m_model);
    // The tiles are painted by the delegate and get no events of their own, so the page filters
    // the viewport's. Mouse tracking makes moves arrive without a pressed button, which the hand
    // cursor needs.
    m_grid->viewport()->installEventFilter(this);
    m_grid->viewport()->setMouseTracking(true);
    connect(m_images, &MessageTimelineImages::pictureReady, m_grid->viewport(), [gridView] {
        if (gridView)
            gridView->viewport()->update();
    });

    // The star card, the heading and the empty text form the list's header, so a state without
    // creators can still show the star.
    m_gridHeader = new QWidget;
    auto *headerLayout = new QVBoxLayout(m_gridHeader);
    m_headerLayout = headerLayout;
    headerLayout->setContentsMargins(s.pageMargin, s.sectionGap / 2, s.pageMargin, s.sectionGap);
    headerLayout->setSpacing(s.sectionGap);
    m_star = new TreasureWeeklyStarCard(m_gridHeader);
    connect(m_star, &TreasureWeeklyStarCard::tapped, this, [this] { openCreator(m_star->creatorId()); });
    connect(m_star, &TreasureWeeklyStarCard::followRequested, this, [this] { toggleFollow(m_star->creatorId()); });
    headerLayout->addWidget(m_star);
    headerLayout->addWidget(new TreasureSectionHeading(kHeading, m_gridHeader));
    m_empty = new NuvoLabel(kEmptyText, m_gridHeader);
    m_empty->setObjectName(QStringLiteral("treasure-creators-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(s.empty.font);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(s.empty.color.name()));
    m_empty->setMinimumHeight(240);
    headerLayout->addWidget(m_empty);
    m_grid->setHeaderWidget(m_gridHeader);
    m_body->showContent(m_grid);
    // Loading stays on screen until attach finds a state to draw; with a null view model it stays
    // on.
    m_body->showLoading();
    // Last, because attach renders at once and needs the widgets made above.
    attach(std::move(viewModel));
}

TreasureCreatorsPage::~TreasureCreatorsPage() = default;

void TreasureCreatorsPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/treasure-creators"),
        [navigation, providers](const RouteState &) -> QWidget * {
            auto *page = new TreasureCreatorsPage(providers->read(treasureCreatorsViewModelProvider.notifier()), navigation);
            // A new session or repository builds a new view model: the page follows it.
            const QPointer<TreasureCreatorsPage> guard(page);
            providers->listen(page, treasureCreatorsViewModelProvider.notifier(),
                [guard](const std::shared_ptr<TreasureCreatorsViewModel> &viewModel) {
                    if (guard)
                        guard->attach(viewModel);
                });
            return page;
        });
}

// Either limit alone is enough for one column. Values exactly at a limit still give two, since
// both comparisons are strict.
int TreasureCreatorsPage::columnsFor(int width, qreal textScale)
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    return width < s.narrowWidth || textScale > s.narrowTextScale ? 1 : 2;
}

void TreasureCreatorsPage::attach(std::shared_ptr<TreasureCreatorsViewModel> viewModel)
{
    // Cut first, so that the previous view model, which others may still hold, no longer redraws
    // this page.
    QObject::disconnect(m_stateConnection);
    m_viewModel = std::move(viewModel);
    if (m_viewModel)
        m_stateConnection = connect(m_viewModel.get(), &StateHolderBase::stateChanged, this, &TreasureCreatorsPage::render);
    // The new view model may already have a state and need not send a signal for it.
    render();
}

// The scale also counts in columnsFor, so a larger text can turn two columns into one without a
// resize.
void TreasureCreatorsPage::setTextScale(qreal scale)
{
    m_textScale = scale;
    m_star->setTextScale(scale);
    updateColumns();
}

QWidget *TreasureCreatorsPage::contentView() const
{
    return m_grid;
}

QWidget *TreasureCreatorsPage::currentView() const
{
    return m_body->currentView();
}

QWidget *TreasureCreatorsPage::loadingView() const
{
    return m_body->loadingView();
}

QWidget *TreasureCreatorsPage::failureView() const
{
    return m_body->messageView();
}

void TreasureCreatorsPage::render()
{
    if (!m_viewModel)
        return;
    // Looked up here and not in the constructor: the lookup starts from this page, and it is
    // repeated on later renders until a loader is found.
    if (!m_images->loader())
        m_images->setLoader(ImageLoaderScope::loaderFor(this));
    const AsyncValue<TreasureCreatorsState> &value = m_viewModel->state();
    // A reload keeps the lists shown; a failed one replaces them with the reload button.
    if (value.hasError()) {
        m_body->showError(QString());
        return;
    }
    // Neither value nor error: nothing has been loaded yet. The error test comes before this one,
    // so a value left from an earlier load does not hide a failure.
    if (!value.hasValue()) {
        m_body->showLoading();
        return;
    }
    showState(*value.maybeValue());
    m_body->showContent(m_grid);
}

void TreasureCreatorsPage::showState(const TreasureCreatorsState &state)
{
    m_star->setVisible(state.weeklyStar.has_value());
    if (state.weeklyStar) {
        UserDisplayNameArgs person;
        person.creatorId = state.weeklyStar->id;
        m_star->setCreator(*state.weeklyStar,
            UserDisplayNameContext::userName(m_star, state.weeklyStar->displayName, person));
    }
    m_empty->setVisible(state.creators.isEmpty());
    updateColumns();
    m_model->setCreators(state.creators);
    // The empty text and the star change the header's height, so it is measured again and handed
    // to the list anew.
    m_gridHeader->adjustSize();
    m_grid->setHeaderWidget(m_gridHeader);
}

void TreasureCreatorsPage::updateColumns()
{
    // Wide windows centre the content, as the grid's cells do.
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    // If maxContentWidth were 1000, a page 1400 wide would get 200 on either side, and one 1010
    // wide would get 5, which pageMargin replaces if it is larger.
    const int side = std::max(s.pageMargin, (width() - s.maxContentWidth) / 2);
    const QMargins margins = m_headerLayout->contentsMargins();
    if (margins.left() != side)
        m_headerLayout->setContentsMargins(side, margins.top(), side, margins.bottom());
    // The page's width: the grid's viewport has no size yet while it is not shown.
    m_model->setColumns(columnsFor(width(), m_textScale));
}

void TreasureCreatorsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateColumns();
}

void TreasureCreatorsPage::reload()
{
    if (!m_viewModel)
        return;
    fireAndForget(m_viewModel->reload());
}

void TreasureCreatorsPage::openCreator(qint64 creatorId)
{
    if (creatorId <= 0 || !m_navigation)
        return;
    // The push runs on as a task, so the navigator is passed as a QPointer that turns null if it
    // is destroyed meanwhile.
    fireAndForget(GuardedNavigation::pushGuarded(
        QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), AppRoutes::creatorDetailPath(creatorId)));
}

void TreasureCreatorsPage::toggleFollow(qint64 creatorId)
{
    if (!m_viewModel)
        return;
    // A failed follow leaves the creator as shown and says so while this page, of the same build, is on screen
    // (the view model throws nothing for an answer that came after a reload or a session change).
    auto following = [](QPointer<TreasureCreatorsPage> page, std::shared_ptr<TreasureCreatorsViewModel> model,
                         qint64 id) -> QCoro::Task<void> {
        // The flag carries the failure out of the catch block. The page is checked after the wait
        // has ended, by which time it may be closed or have another view model.
        bool failed = false;
        try {
            auto toggling = model->toggleFollowing(id);
            co_await std::move(toggling);
        } catch (...) {
            failed = true;
        }
        if (failed && page && page->isVisible() && page->m_viewModel == model)
            NuvoToast::show(page, kFollowFailedText, NuvoToastType::Error);
    };
    // Page, model and id are arguments and not captures: the coroutine's frame keeps copies of its
    // parameters, while captures would be lost with the local lambda once this method returns. The
    // shared pointer also keeps the model alive until the request has ended.
    fireAndForget(following(QPointer<TreasureCreatorsPage>(this), m_viewModel, creatorId));
}

// Resolves a click in two steps: the list names the row, and the delegate's hitTest finds the
// creator within it and whether the point lies on the follow button. Points beside the rows or
// tiles do nothing.
void TreasureCreatorsPage::clickGridAt(const QPoint &viewportPoint)
{
    const QModelIndex index = m_grid->indexAt(viewportPoint);
    if (!index.isValid())
        return;
    const TreasureCreatorGridDelegate::Hit hit
        = m_delegate->hitTest(m_grid->visualRect(index), index.row(), viewportPoint);
    if (hit.creatorId <= 0)
        return;
    if (hit.onFollowButton)
        toggleFollow(hit.creatorId);
    else
        openCreator(hit.creatorId);
}

bool TreasureCreatorsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                clickGridAt(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_grid->indexAt(at);
            // The same hit test as for a click, so the hand shows where a left click would do
            // something.
            const bool onTile = index.isValid()
                && m_delegate->hitTest(m_grid->visualRect(index), index.row(), at).creatorId > 0;
            m_grid->viewport()->setCursor(onTile ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
    }
    // The event is passed on, so the list goes on handling its own mouse events.
    return QWidget::eventFilter(watched, event);
}

