/*
 * Builds the pages that list what a user has collected, one widget class serving several kinds.
 * The router's closure makes the state holder fitting the kind, and the constructor takes it over
 * and picks a layout: tabs of posts, a replaceable list of creators, a chat group body, a
 * community list driven by state, or a placeholder. Taps on rows end in guarded pushes, and
 * asynchronous work runs as detached tasks. Such tasks and the longer-lived callbacks often hold
 * guarded or weak pointers, since the page or its views can go before they finish. The holder
 * passed in has to match the kind, because the build functions use it without a check.
 */
#include "pages/mine/mine_collection_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_app_bar_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_card_media.h"
#include "components/mine/mine_collection_cards.h"
#include "components/mine/mine_collection_empty_state.h"
#include "components/mine/mine_collection_footer.h"
#include "components/mine/mine_collection_loading_state.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/paged_collection_view.h"
#include "components/post/post_feed_card_media_pool.h"
#include "constants/routes/app_routes.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/post/post_list_actions_host.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/paging/paged_collection.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_source.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Error handler of the detached tasks: the exception ends here. Failures meant for the user travel
// another way, as the unfollow toast, the error in the communities state or the notice of a failed
// load of more.
void mineCollectionPageIgnore(std::exception_ptr) {}

QColor mineCollectionPageBackground()
{
    // The value is read alpha first, so the leading FF makes the colour opaque.
    return QColor::fromRgba(0xFFFAF9F6);
}

// The empty state under a spacer of a share of the window height.
QWidget *mineCollectionSpacedEmpty(MineCollectionEmptyState *state, qreal share, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Measured once, at build time, so a later resize leaves the gap as it is. With a window
    // height of 1000 and a share of 0.12 the gap is 120 pixels; without a parent 800 is assumed,
    // which gives 96.
    const int top = int((parent && parent->window() ? parent->window()->height() : 800) * share);
    layout->addSpacing(top);
    layout->addWidget(state);
    layout->addStretch(1);
    return page;
}

// The icon of the empty state of each entry.
NuvoIconShape mineCollectionIcon(MineCollectionKind kind)
{
    // Kinds without a case of their own, posts among them, get the folder.
    switch (kind) {
    case MineCollectionKind::placeholder:
        return NuvoIconShape::ChatBubble;
    case MineCollectionKind::followedCreators:
        return NuvoIconShape::Heart;
    case MineCollectionKind::chatGroups:
        return NuvoIconShape::People;
    case MineCollectionKind::communities:
        return NuvoIconShape::Compass;
    default:
        return NuvoIconShape::Folder;
    }
}

} // namespace

MineCollectionPage::MineCollectionPage(ProviderContainer &container, QPointer<PageNavigation> navigation,
    MineCollectionKind kind, MineCollectionHolder holder, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_entry(MineCollectionEntry::of(kind))
{
    // At most one of these matches, so the members for the other kinds stay null. That is also how
    // the loop below finds the holder to adopt.
    if (MinePostsCollections *const *posts = std::get_if<MinePostsCollections *>(&holder))
        m_posts = *posts;
    if (MineFollowedCreators *const *creators = std::get_if<MineFollowedCreators *>(&holder))
        m_creators = *creators;
    if (MineCommunitiesViewModel *const *communities = std::get_if<MineCommunitiesViewModel *>(&holder))
        m_communities = *communities;
    for (QObject *held : { static_cast<QObject *>(m_posts), static_cast<QObject *>(m_creators),
             static_cast<QObject *>(m_communities) }) {
        // The page becomes the parent, so the holder made for it by holderFor is destroyed with
        // it.
        if (held)
            held->setParent(this);
    }
    // The chat groups' body takes its holder.
    ChatGroupCollectionViewModel *const *chatGroups = std::get_if<ChatGroupCollectionViewModel *>(&holder);
    setObjectName(QStringLiteral("mine-collection-") + m_entry.routeName);

    // Posts leave the shared scaffold aside, because their app bar carries a refresh button. This
    // branch builds the whole page and returns.
    if (kind == MineCollectionKind::posts) {
        NuvoScreenFrameOptions frameOptions;
        frameOptions.title = m_entry.title;
        frameOptions.background = mineCollectionPageBackground();
        NuvoScreenFrame *frame = NuvoScreenFrame::on(this, frameOptions);
        NuvoSecondaryAppBar *bar = frame->appBar();
        frame->setBackAction([this] { leave(); });
        auto *refresh = new QToolButton;
        refresh->setObjectName(QStringLiteral("mine-posts-refresh"));
        refresh->setToolTip(QStringLiteral("刷新"));
        refresh->setAccessibleName(QStringLiteral("刷新"));
        refresh->setAutoRaise(true);
        refresh->setCursor(Qt::PointingHandCursor);
        // Sized like the back button, in a slot as wide as its, so the icon sits clear of the window edge.
        const NuvoAppBarStyle &barStyle = NuvoAppBarStyle::standard();
        refresh->setStyleSheet(barStyle.leadingButtonStyleSheet());
        refresh->setFixedSize(barStyle.leadingButtonSize, barStyle.leadingButtonSize);
        refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, MineCollectionStyle::standard().accent, 22));
        refresh->setIconSize(QSize(22, 22));
        // The holder is told nothing about which tab to refresh; it hears of tab changes through
        // the connection in buildPosts.
        connect(refresh, &QToolButton::clicked, this,
            [this] { fireAndForget(m_posts->refresh(), mineCollectionPageIgnore); });
        auto *slot = new QWidget;
        slot->setFixedSize(barStyle.leadingWidth, barStyle.leadingButtonSize);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->addWidget(refresh, 0, Qt::AlignCenter);
        bar->addAction(slot);
        m_refresh = refresh;
        frame->setBody(buildPosts());
        return;
    }

    QWidget *body = nullptr;
    switch (kind) {
    case MineCollectionKind::communities:
        // On the scaffold's async body, below.
        break;
    case MineCollectionKind::followedCreators:
        body = buildCreators();
        break;
    case MineCollectionKind::chatGroups: {
        ChatGroupCollectionBody::Options options;
        options.scope = ChatGroupCollectionScope::joined;
        options.icon = mineCollectionIcon(m_entry.kind);
        options.emptyTitle = m_entry.emptyTitle;
        options.background = mineCollectionPageBackground();
        // The pointer reaches into the holder parameter, which lives until the constructor ends.
        // Dereferencing it needs the chat group alternative, as holderFor makes it for this kind.
        body = new ChatGroupCollectionBody(m_container, m_navigation, options, *chatGroups);
        break;
    }
    default:
        body = buildPlaceholder();
        break;
    }
    MineDetailScaffoldOptions options;
    options.title = m_entry.title;
    options.body = body;
    options.key = m_entry.routeName;
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    scaffold->setBackAction([this] { leave(); });
    // Has to wait until the scaffold exists, since the communities are shown on its async body and
    // not in a body passed through the options.
    if (kind == MineCollectionKind::communities)
        showCommunities(scaffold->asyncBody());
}

MineCollectionPage::~MineCollectionPage() = default;

void MineCollectionPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    for (const MineCollectionEntry &entry : MineCollectionEntry::all()) {
        // Bookmarks are left out, so this function registers no page for their path.
        if (entry.kind == MineCollectionKind::bookmarks)
            continue;
        const MineCollectionKind kind = entry.kind;
        // The holder is made inside the closure, so each opened page has its own state. Only the
        // kind is captured, and the constructor looks the entry up again.
        router.registerPage(entry.path, [owner, providers, kind](const RouteState &) -> QWidget * {
            return new MineCollectionPage(*providers, owner, kind, holderFor(*providers, kind));
        });
    }
}

// Makes the holder as a bare pointer inside the variant; whoever calls this has to pass it on to a
// page, which takes it over. Kinds with nothing to load get the empty alternative and end up as
// the placeholder.
MineCollectionHolder MineCollectionPage::holderFor(ProviderContainer &container, MineCollectionKind kind)
{
    switch (kind) {
    case MineCollectionKind::posts:
        return new MinePostsCollections(MinePostsCollections::fromContainer(container));
    case MineCollectionKind::followedCreators:
        return new MineFollowedCreators(MineFollowedCreators::fromContainer(container));
    case MineCollectionKind::communities:
        return new MineCommunitiesViewModel(MineCommunitiesViewModel::fromContainer(container));
    case MineCollectionKind::chatGroups:
        return new ChatGroupCollectionViewModel(
            ChatGroupCollectionScope::joined, ChatGroupCollectionViewModel::fromContainer(container));
    default:
        return std::monostate {};
    }
}

// Null is a normal answer: a posts tab whose view has not been built, an index out of range, or a
// kind that uses neither the tabs nor the creators' list.
PagedCollectionView *MineCollectionPage::shownCollection() const
{
    if (m_tabs) {
        const int tab = m_tabs->selectedIndex();
        return tab >= 0 && tab < m_postViews.size() ? m_postViews[tab].data() : nullptr;
    }
    return m_creatorsView.data();
}

QWidget *MineCollectionPage::buildPosts()
{
    // Sized before the tab view exists, because its builder stores each view by index and would
    // otherwise write past the end.
    m_postViews.resize(MinePostsCollections::kTabCount);
    QStringList labels;
    for (int tab = 0; tab < MinePostsCollections::kTabCount; ++tab)
        labels.append(MinePostsCollections::tabLabel(tab));
    const QPointer<MineCollectionPage> self(this);
    // The tab view calls this for a tab's content, so everything a tab needs is made here. The
    // guarded pointer covers a call after the page has gone, which gets a blank widget.
    m_tabs = new NuvoSecondaryTabView(labels, [self](int tab) -> QWidget * {
        if (!self)
            return new QWidget;
        PagedCollectionLook look;
        look.icon = NuvoIconShape::Folder;
        look.emptyTitle = QStringLiteral("还没有发布内容");
        look.emptyMessage = QStringLiteral("发布内容后，这里会沉淀你的日常、创作和社区动态。");
        look.showListStatus = true;
        look.background = mineCollectionPageBackground();
        // Passed as a function, so the delegate gets the current time at each call instead of the
        // time of building.
        auto *card = new MinePostCardDelegate([] { return Clock::system().now(); });
        const std::shared_ptr<PagedCollection> collection = self->m_posts->collection(tab);
        auto *view = new PagedCollectionView(collection, look, card);
        view->setObjectName(QStringLiteral("mine-posts-tab-%1").arg(tab));
        // The view's constructor needs the delegate, so the delegate comes first and gets its
        // parent afterwards. From then on it dies with the view.
        card->setParent(view);
        // Avatar pictures, image blocks and the like and comment actions of the cards.
        auto *media = new MineCardMedia(view);
        media->attach(view->list(), new PostFeedCardMediaPool(PostMediaSource(self->m_container), view->list(), view));
        card->setMedia(media);
        auto *actions = new PostListActions(self->m_container, makePostListActionsHost(self->m_container, view), view);
        card->setActions(actions);
        const QPointer<NuvoListView> rows(view->list());
        // The delegate paints the cards, so there is no widget per row to update. A change in the
        // actions' state therefore repaints the visible rows as a whole.
        QObject::connect(actions, &StateHolderBase::stateChanged, view, [rows] {
            if (rows)
                rows->viewport()->update();
        });
        // Held weakly, so a post page left open does not keep the list of a closed tab alive.
        const std::weak_ptr<PagedCollection> list = collection;
        QObject::connect(card, &MinePostCardDelegate::rowClicked, view, [self, list](qint64 postId) {
            if (!self || !self->m_navigation)
                return;
            QCoro::Task<QVariant> pushing = GuardedNavigation::pushGuarded(
                QPointer<RouteNavigator>(self->m_navigation->navigatorOf(self)), AppRoutes::postDetailPath(postId));
            // The coroutine takes everything as parameters, because those are copied into its
            // frame. Captures would live in the temporary lambda, which is gone by the time the
            // pushed page answers.
            fireAndForget(
                [](QCoro::Task<QVariant> pushing, std::weak_ptr<PagedCollection> list, qint64 postId) -> QCoro::Task<void> {
                    const QVariant deleted = co_await std::move(pushing);
                    // The post was deleted on its page: its row goes from this tab.
                    if (deleted.typeId() == QMetaType::Bool && deleted.toBool()) {
                        if (const auto shown = list.lock())
                            shown->removeKey(QString::number(postId));
                    }
                }(std::move(pushing), list, postId),
                mineCollectionPageIgnore);
        });
        self->m_postViews[tab] = view;
        return view;
    });
    m_tabs->setObjectName(QStringLiteral("mine-posts-tabs"));
    connect(m_tabs, &NuvoSecondaryTabView::currentChanged, this, [this](int tab) { m_posts->setCurrentTab(tab); });
    return m_tabs;
}

// Returns a host that stays in the page for good, while the list inside it is replaced by
// rebuildCreators whenever the holder swaps its collection.
QWidget *MineCollectionPage::buildCreators()
{
    m_creatorsHost = new QWidget;
    auto *layout = new QVBoxLayout(m_creatorsHost);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected before the listener below is set up, so a swap that happens from then on is not
    // missed.
    connect(m_creators, &MineFollowedCreators::collectionReplaced, this, &MineCollectionPage::rebuildCreators);
    const QPointer<MineCollectionPage> self(this);
    // The arguments of the callback are ignored and the coordinator is read anew, so the holder
    // gets the revision current at that moment. Without a coordinator nothing is passed on.
    m_container.listen(this, creatorFollowCoordinatorProvider, [self](const auto &...) {
        if (!self)
            return;
        if (const auto coordinator = self->m_container.read(creatorFollowCoordinatorProvider.notifier()))
            self->m_creators->setFollowRevision(coordinator->state().revision);
    }, true);
    rebuildCreators();
    return m_creatorsHost;
}

void MineCollectionPage::rebuildCreators()
{
    // The old view goes first, so the host never holds two lists. Its delegate and the connections
    // that have it as context go with it, and an unfollow still under way finds its guarded
    // pointers null. On the first call the pointer is null and nothing is deleted.
    delete m_creatorsView;
    PagedCollectionLook look;
    look.icon = mineCollectionIcon(m_entry.kind);
    look.emptyTitle = m_entry.emptyTitle;
    look.emptyMessage = QStringLiteral("关注 UP 主后，可以在这里快速回到 TA 的主页。");
    look.flatRows = true;
    look.background = mineCollectionPageBackground();
    auto *tile = new MineCreatorRowDelegate;
    const std::shared_ptr<PagedCollection> collection = m_creators->collection();
    auto *view = new PagedCollectionView(collection, look, tile, m_creatorsHost);
    view->setObjectName(QStringLiteral("mine-followed-creators-list"));
    tile->setParent(view);
    m_creatorsView = view;
    m_creatorsHost->layout()->addWidget(view);
    connect(tile, &MineCreatorRowDelegate::rowClicked, view, [this](qint64 creatorId) {
        open(AppRoutes::creatorDetailPath(creatorId));
    });
    const QPointer<PagedCollectionView> shown(view);
    const QPointer<MineCreatorRowDelegate> rows(tile);
    connect(tile, &MineCreatorRowDelegate::unfollowClicked, view, [this, shown, rows](qint64 creatorId) {
        // The click brings only an ID, while the holder wants the whole summary, so it is looked
        // up among the items shown. Creator 42 is the item with key "42"; if that row has gone
        // meanwhile, the click does nothing.
        const std::optional<CreatorSummary> creator = [&]() -> std::optional<CreatorSummary> {
            for (const PagedItem &item : shown->collection().state().items) {
                if (item.key == QString::number(creatorId))
                    return item.value.value<CreatorSummary>();
            }
            return std::nullopt;
        }();
        if (!creator)
            return;
        // The delegate hands out a set that is changed here and put back, which leaves other rows
        // already waiting marked as they were.
        QSet<qint64> busy = rows->busy();
        busy.insert(creatorId);
        rows->setBusy(busy);
        shown->update();
        const QPointer<MineCollectionPage> self(this);
        // As with the posts, the state goes in as parameters to outlive the lambda. The page is
        // used only to start the unfollow and not touched after the wait.
        fireAndForget(
            [](QPointer<MineCollectionPage> self, QPointer<PagedCollectionView> shown, QPointer<MineCreatorRowDelegate> rows,
                CreatorSummary creator) -> QCoro::Task<void> {
                bool failed = false;
                try {
                    co_await self->m_creators->unfollow(creator);
                } catch (...) {
                    // Only noted here, so that the row is released below whether the unfollow
                    // worked or not.
                    failed = true;
                }
                if (rows) {
                    // Read again after the wait, because the set may have changed. If 5 and 7 are
                    // busy and 5 finishes, only 5 is taken out and 7 stays marked; writing back
                    // the set from before the wait would lose such changes.
                    QSet<qint64> busy = rows->busy();
                    busy.remove(creator.id);
                    rows->setBusy(busy);
                }
                if (shown) {
                    shown->update();
                    if (failed)
                        NuvoToast::show(shown, MineFollowedCreators::kUnfollowFailed, NuvoToastType::Error);
                }
            }(self, shown, rows, *creator),
            mineCollectionPageIgnore);
    });
}

// Sets up the loading, error and content views once, then lets each state choose among them. The
// first load starts last, when the subscription is in place to show its progress.
void MineCollectionPage::showCommunities(AsyncBody *body)
{
    auto *loading = new MineCollectionLoadingState;
    auto *error = new MineCollectionEmptyState(NuvoIconShape::CloudOff, QStringLiteral("社区暂时加载失败"),
        QStringLiteral("网络异常或服务暂时不可用，请稍后重试。"));
    error->setObjectName(QStringLiteral("mine-communities-error"));
    error->withRetry([this] { fireAndForget(m_communities->reload(), mineCollectionPageIgnore); });
    body->setLoadingView(loading);
    body->setErrorView(error);
    auto *emptyState = new MineCollectionEmptyState(
        mineCollectionIcon(m_entry.kind), m_entry.emptyTitle, QStringLiteral("加入社区或认证 UP 主创建社区后，会出现在这里。"));
    emptyState->setObjectName(QStringLiteral("mine-communities-empty"));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mine-communities"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The empty state and the list share the content with equal stretch. The subscription shows
    // one and hides the other, so whichever is visible fills the space above the footer.
    QWidget *empty = mineCollectionSpacedEmpty(emptyState, 0.12, this);
    auto *list = new NuvoListView;
    list->setObjectName(QStringLiteral("mine-communities-list"));
    list->setFrameShape(QFrame::NoFrame);
    auto *rows = new MineCommunityRows(list);
    auto *tile = new MineCommunityRowDelegate(list);
    list->setModel(rows);
    list->setItemDelegate(tile);
    auto *footer = new MineCollectionFooter;
    contentLayout->addWidget(empty, 1);
    contentLayout->addWidget(list, 1);
    contentLayout->addWidget(footer);
    body->showContent(content);
    connect(tile, &MineCommunityRowDelegate::rowClicked, this,
        [this](qint64 communityId) { open(AppRoutes::communityDetailPath(communityId)); });
    connect(footer, &MineCollectionFooter::loadMoreRequested, this,
        [this] { fireAndForget(m_communities->loadMore(), mineCollectionPageIgnore); });
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, list] {
        const QScrollBar *bar = list->verticalScrollBar();
        // Passes on how far the list is from its end: a maximum of 2000 and a value of 1700 leave
        // 300. The holder decides what to do with it.
        m_communities->scrolled(std::max(0, bar->maximum() - bar->value()));
    });
    // F5 is the desktop's pull-to-refresh: the skeleton shows until both lists are back.
    installRefreshShortcut(body, NuvoRefreshShortcut::standard(Qt::WidgetWithChildrenShortcut),
        [this] { fireAndForget(m_communities->reload(), mineCollectionPageIgnore); });
    connect(m_communities, &MineCommunitiesViewModel::loadMoreFailedNotice, this,
        [body](const QString &message) { NuvoToast::show(body, message, NuvoToastType::Error); });
    m_communities->subscribe(this, [=](const MineCommunitiesState &state) {
        const QList<CommunitySummary> joined = state.shownJoined();
        if (state.loading) {
            body->showLoading();
        } else if (state.error && state.created.isEmpty() && state.joined.isEmpty()) {
            body->showError(QString());
        } else {
            // Nothing created or joined: the empty state in place of the list.
            const bool none = state.created.isEmpty() && joined.isEmpty();
            empty->setVisible(none);
            list->setVisible(!none);
            if (none) {
                // Hidden without asking hasMore(), so the empty state never has a footer below it.
                footer->hide();
            } else {
                rows->setCommunities(state.created, joined);
                footer->setVisible(state.hasMore());
                footer->setMode(
                    state.loadingMore ? MineCollectionFooter::Mode::Loading : MineCollectionFooter::Mode::LoadMore);
            }
            // Needed each time, since an earlier state may have put the loading or error view in
            // its place.
            body->showContent(content);
        }
    });
    fireAndForget(m_communities->reload(), mineCollectionPageIgnore);
}

// Serves the kinds that holderFor gives no holder, so nothing is loaded and there is no retry.
QWidget *MineCollectionPage::buildPlaceholder()
{
    auto *state = new MineCollectionEmptyState(mineCollectionIcon(m_entry.kind), m_entry.emptyTitle,
        QStringLiteral("该内容没有独立列表接口，暂不展示不真实的占位数据。"));
    state->setObjectName(QStringLiteral("mine-collection-placeholder"));
    auto *host = new QWidget;
    QWidget *page = mineCollectionSpacedEmpty(state, 0.14, host);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    return host;
}

// Pushes a location and drops its result, unlike the post tabs, which wait for the answer to
// remove a deleted post. Once the navigation is gone, a tap does nothing.
void MineCollectionPage::open(const QString &location)
{
    if (!m_navigation)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), location),
        mineCollectionPageIgnore);
}

void MineCollectionPage::leave()
{
    // Only the page shown leaves: a second back press queued behind the first does nothing. Opened first, it goes to
    // the mine tab.
    if (m_navigation)
        m_navigation->leaveOr(this, QStringLiteral("/mine"));
}
