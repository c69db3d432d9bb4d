/*
 * Builds the page state of one bookmark group from two paged stores and the session's group
 * controller. Each store loads through a read coroutine here, and its change signal leads to
 * listsChanged(), which derives the state and publishes it. The generation and the session
 * identity, both captured before a read, decide whether its result still counts. A changed group
 * revision or a completed un-favourite schedules reload(), which raises the generation before it
 * starts either first page.
 */
#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"

#include "api/bookmark/bookmark_group_repository.h"
#include "api/bookmark/bookmark_group_repository_providers.h"
#include "api/bookmark/unavailable_bookmark.h"
#include "api/feed/feed_post.h"
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"
#include "viewmodels/common/screen_action_runner.h"

#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// How one of the page's lists stands. A page called off (a read overtaken by a newer reload) is no failure.
struct BookmarkDetailListStand final {
    bool firstFailed = false;
    bool lastLoading = false;
    bool lastFailed = false;
    bool more = false;
};

BookmarkDetailListStand bookmarkDetailStand(const PagedStore &store)
{
    BookmarkDetailListStand stand;
    stand.firstFailed = store.firstPageFailed() && !isCancellation(store.firstPageError());
    // A later page is open and its load runs.
    stand.lastLoading = store.cursors().size() > 1 && store.state().end == PagedListStatus::End::Spinner;
    stand.lastFailed = store.lastPageFailed() && !isCancellation(store.lastPageError());
    // The next page, the one on its way, or the one to be asked for again.
    stand.more = !stand.firstFailed && (store.nextCursor().has_value() || stand.lastLoading || stand.lastFailed);
    return stand;
}

} // namespace

BookmarkGroupDetailViewModel::BookmarkGroupDetailViewModel(
    ProviderContainer &container, QString groupId, QObject *parent)
    // The page's busy flag keeps one move or un-favourite at a time from its first tap on.
    : ScreenStateHolder(BookmarkGroupDetailState {},
        [&container] { return container.read(sessionIdentityProvider); }, std::chrono::milliseconds(0), {}, parent)
    , m_link(container)
    , m_groupId(std::move(groupId))
{
    std::function<QCoro::Task<CursorPage<FeedPost>>(const PageRequest &)> readPost
        = [this](const PageRequest &request) { return readPosts(request); };
    PagedStore::Options posts;
    posts.load
        = pagedLoader<FeedPost>(std::move(readPost), [](const FeedPost &post) { return QString::number(post.id); });
    m_posts = std::make_unique<PagedStore>(std::move(posts));
    std::function<QCoro::Task<CursorPage<UnavailableBookmark>>(const PageRequest &)> readGone
        = [this](const PageRequest &request) { return readUnavailablePage(request); };
    PagedStore::Options unavailable;
    unavailable.load = pagedLoader<UnavailableBookmark>(
        std::move(readGone), [](const UnavailableBookmark &item) { return item.postId; });
    m_unavailable = std::make_unique<PagedStore>(std::move(unavailable));
    for (PagedStore *store : { m_posts.get(), m_unavailable.get() }) {
        // Bound before it is connected, so a changed() emitted during this first binding does not
        // reach listsChanged().
        bindPagedStore(*store, m_link.identity());
        connect(store, &PagedStore::changed, this, &BookmarkGroupDetailViewModel::listsChanged);
    }

    connect(&m_link, &BookmarkScreenLink::controllerChanged, this, &BookmarkGroupDetailViewModel::controllerChanged);
    connect(&m_link, &BookmarkScreenLink::identityChanged, this, &BookmarkGroupDetailViewModel::identityChanged);
    const BookmarkGroupControllerState &s = m_link.controller()->state();
    // Starting from the controller's present values lets controllerChanged() notice when an
    // un-favourite already pending here finishes, and lets the first different revision count as a
    // change; with no revision stored it would merely be recorded.
    m_seenUnfavoritePostId = s.unfavoritePostId;
    if (s.snapshot)
        m_seenRevision = s.snapshot->revision;
    // The first read starts from the event loop, after the constructor has returned. With this as
    // the timer's context, Qt drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { fireAndForget(reloadAll()); });
}

BookmarkGroupDetailViewModel::~BookmarkGroupDetailViewModel()
{
    // Every result still in flight is dropped.
    ++m_generation;
    // A QPointer to this page is cleared in ~QObject, which runs later, so it is still set while
    // the stores are torn down here. m_alive makes still() refuse during that time.
    m_alive = false;
    m_posts.reset();
    m_unavailable.reset();
}

void BookmarkGroupDetailViewModel::showActionError(const QString &)
{
}

// Stores the state before emitting changed(), so that slots run after the new state was handed
// over.
void BookmarkGroupDetailViewModel::publish(BookmarkGroupDetailState next)
{
    setState(std::move(next));
    Q_EMIT changed();
}

const PagedStore &BookmarkGroupDetailViewModel::posts() const
{
    return *m_posts;
}

const PagedStore &BookmarkGroupDetailViewModel::unavailable() const
{
    return *m_unavailable;
}

bool BookmarkGroupDetailViewModel::isCustom() const
{
    return m_groupId != QLatin1String("all") && m_groupId != QLatin1String("ungrouped");
}

// Null for the two built-in ids, before a snapshot exists and when the snapshot lacks the group.
// groupMissing() therefore tests the first two cases itself before it takes null as "gone".
const BookmarkGroup *BookmarkGroupDetailViewModel::group() const
{
    const std::optional<BookmarkGroupsSnapshot> &snapshot = m_link.controller()->state().snapshot;
    return isCustom() && snapshot ? snapshot->group(m_groupId) : nullptr;
}

QString BookmarkGroupDetailViewModel::title() const
{
    if (m_groupId == QLatin1String("all"))
        return QStringLiteral("全部收藏");
    if (m_groupId == QLatin1String("ungrouped"))
        return QStringLiteral("未分组");
    const BookmarkGroup *found = group();
    // The fallback covers both a snapshot not read yet and a group that is no longer in it.
    return found ? found->name : QStringLiteral("收藏分组");
}

bool BookmarkGroupDetailViewModel::groupMissing() const
{
    const BookmarkGroupControllerState &s = m_link.controller()->state();
    return isCustom() && s.snapshot && !s.loadError && !group();
}

// Takes the values captured before an await. A read begun at generation 3 is refused once reload()
// has made it 4, even when the account is unchanged.
bool BookmarkGroupDetailViewModel::still(qint64 generation, const SessionIdentity &identity) const
{
    return m_alive && generation == m_generation && m_link.isCurrent(identity);
}

void BookmarkGroupDetailViewModel::controllerChanged()
{
    const BookmarkGroupControllerState &s = m_link.controller()->state();
    // An un-favourite that completed (here or through its status check) takes the post off the lists, and any
    // group change (a move, a group renamed or deleted) reads them again.
    const bool unfavorited = m_seenUnfavoritePostId && !s.unfavoritePostId && !s.unfavoriteMessage;
    const std::optional<qint64> revision = s.snapshot ? std::optional<qint64>(s.snapshot->revision) : std::nullopt;
    // Needs both revisions: with 7 stored, a snapshot at 8 reads the lists again, while the first
    // snapshot seen after none was stored only sets the value to compare with.
    const bool revised = m_seenRevision && revision && *m_seenRevision != *revision;
    // Stored before anything is scheduled or published, so a repeated notification with the same
    // values asks for no second reload.
    m_seenUnfavoritePostId = s.unfavoritePostId;
    // While the snapshot is absent the last revision stays, so the next snapshot is still compared
    // with it.
    if (revision)
        m_seenRevision = revision;
    if (unfavorited || revised) {
        // The reload starts from the event loop, outside the controller's notification.
        QPointer<BookmarkGroupDetailViewModel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                fireAndForget(self->reload());
        });
    }
    // The list state is the same, but title(), group() and groupMissing() read the controller, so
    // the page needs changed() to draw them again.
    publish(state());
}

void BookmarkGroupDetailViewModel::identityChanged()
{
    BookmarkGroupDetailState cleared = state();
    cleared.selectedPost.reset();
    // Set without changed(): the page is told by listsChanged() below, after both stores were
    // bound to the new account.
    setState(std::move(cleared));
    // Both values belong to the former account. If kept, its pending un-favourite could look
    // completed and its revision would be compared with the new account's.
    m_seenUnfavoritePostId.reset();
    m_seenRevision.reset();
    // Before the stores load for the new account, so that their reads count as this generation's.
    ++m_generation;
    // Captured at the time of binding, because the constructor's timer may set m_started before
    // the timer below runs.
    const bool started = m_started;
    // The lists empty at once and, once started, read their first pages for the new account.
    const SessionIdentity identity = m_link.currentIdentity();
    bindPagedStore(*m_posts, identity);
    bindPagedStore(*m_unavailable, identity);
    listsChanged();
    const QPointer<BookmarkGroupDetailViewModel> self(this);
    QTimer::singleShot(0, this, [self, started] {
        if (!self)
            return;
        // Stores that had started read their own first pages after the binding, so just the groups
        // are left to read. Otherwise reloadAll() starts the groups and both lists.
        if (started)
            fireAndForget(self->controller()->reload());
        else
            fireAndForget(self->reloadAll());
    });
}

void BookmarkGroupDetailViewModel::listsChanged()
{
    const BookmarkDetailListStand posts = bookmarkDetailStand(*m_posts);
    const BookmarkDetailListStand gone = bookmarkDetailStand(*m_unavailable);
    // Starts from the present state so that selectedPost, which the stores know nothing of,
    // survives a list change.
    BookmarkGroupDetailState s = state();
    // A store that has not started has no first page and counts it as loading: the posts do from the start, the
    // unavailable items only once they are read.
    s.loading = !m_started || m_posts->firstPageLoading();
    s.loadingMore = !s.loading && posts.lastLoading;
    s.hasMore = !s.loading && posts.more;
    // Cleared on each pass, so a retry takes the old message away as soon as loading shows. A
    // failed first page goes before a failed later one.
    s.error.reset();
    if (!s.loading && posts.firstFailed)
        s.error = ScreenActionRunner::messageOf(m_posts->firstPageError(), QStringLiteral("收藏暂时无法读取，请重试"));
    else if (!s.loading && posts.lastFailed)
        s.error = QStringLiteral("加载更多失败，可重试");
    const bool goneFirstLoading = m_started && m_unavailable->firstPageLoading();
    s.unavailableLoading = goneFirstLoading || gone.lastLoading;
    s.unavailableHasMore = !goneFirstLoading && gone.more;
    s.unavailableError.reset();
    const QString goneFallback = QStringLiteral("暂时无法读取不可查看的收藏");
    if (!s.unavailableLoading && gone.firstFailed)
        s.unavailableError = ScreenActionRunner::messageOf(m_unavailable->firstPageError(), goneFallback);
    else if (!s.unavailableLoading && gone.lastFailed)
        s.unavailableError = ScreenActionRunner::messageOf(m_unavailable->lastPageError(), goneFallback);
    publish(std::move(s));
}

QCoro::Task<void> BookmarkGroupDetailViewModel::reloadAll()
{
    // The local shared_ptr keeps this controller alive across the awaits, even if the link moves
    // to another one meanwhile.
    const std::shared_ptr<BookmarkGroupController> controller = m_link.controller();
    auto groups = controller->reload();
    // QCoro tasks start when they are called, so both reads are under way before the first await.
    auto lists = reload();
    co_await std::move(groups);
    co_await std::move(lists);
}

// The request is taken by value because the coroutine suspends and the store's callback only
// passes a reference.
QCoro::Task<CursorPage<FeedPost>> BookmarkGroupDetailViewModel::readPosts(PageRequest request)
{
    // Captured before the first await; read afterwards, they would match the current state and the
    // check below would prove nothing.
    const qint64 generation = m_generation;
    const SessionIdentity identity = m_link.currentIdentity();
    const QPointer<BookmarkGroupDetailViewModel> self(this);
    CursorPage<FeedPost> page;
    // "all" is read from the feed repository, while "ungrouped" goes to the group repository as an
    // id, like a custom group.
    if (m_groupId == QLatin1String("all")) {
        const std::shared_ptr<FeedRepository> feed = m_link.container().read(feedRepositoryProvider);
        auto reading = feed->fetchMyBookmarks(request.cursor);
        page = co_await std::move(reading);
    } else {
        const std::shared_ptr<BookmarkGroupRepository> repository
            = m_link.container().read(bookmarkGroupRepositoryProvider);
        auto reading = repository->listBookmarks(request.cursor, m_groupId);
        page = co_await std::move(reading);
    }
    // self is tested before still(), which reads members. The cancellation type matters:
    // bookmarkDetailStand() does not count it as a failure, so an overtaken read shows no error.
    if (!self || !self->still(generation, identity))
        throw CancelledError(QStringLiteral("bookmark list read overtaken"));
    co_return page;
}

QCoro::Task<CursorPage<UnavailableBookmark>> BookmarkGroupDetailViewModel::readUnavailablePage(PageRequest request)
{
    const qint64 generation = m_generation;
    const SessionIdentity identity = m_link.currentIdentity();
    const QPointer<BookmarkGroupDetailViewModel> self(this);
    const std::shared_ptr<BookmarkGroupRepository> repository
        = m_link.container().read(bookmarkGroupRepositoryProvider);
    // Unlike in readPosts(), "all" goes through the group repository here as well.
    auto reading = repository->listUnavailable(request.cursor, m_groupId);
    CursorPage<UnavailableBookmark> page = co_await std::move(reading);
    if (!self || !self->still(generation, identity))
        throw CancelledError(QStringLiteral("unavailable bookmark read overtaken"));
    co_return page;
}

QCoro::Task<void> BookmarkGroupDetailViewModel::reload()
{
    // The generation goes first: a page of either list still on its way belongs to the reload this one overtakes.
    ++m_generation;
    // Set before either store loads, since listsChanged() reports the posts as loading for as long
    // as this is false.
    m_started = true;
    // Both lists stay as shown until their first pages replace them; the unavailable read does not wait for the
    // posts.
    auto unavailable = readUnavailableFirstPage();
    auto posts = m_posts->reloadFirstPageSettled();
    co_await std::move(posts);
    co_await std::move(unavailable);
}

QCoro::Task<void> BookmarkGroupDetailViewModel::loadMore()
{
    // Relies on the state listsChanged() derived last. hasMore stays true after a later page
    // failed, so a retry passes this check.
    if (state().loading || state().loadingMore || !state().hasMore)
        co_return;
    // After a failure the same page is asked for again.
    auto paging = m_posts->lastPageFailed() ? m_posts->retryMoreSettled() : m_posts->moreSettled();
    co_await std::move(paging);
}

// No coroutine itself: it hands on the store's task. It leaves m_generation alone, so retrying
// this list does not invalidate a posts read on its way.
QCoro::Task<void> BookmarkGroupDetailViewModel::readUnavailableFirstPage()
{
    m_started = true;
    return m_unavailable->reloadFirstPageSettled();
}

QCoro::Task<void> BookmarkGroupDetailViewModel::readUnavailable(bool firstPage)
{
    // A first page skips the unavailableHasMore test: after a failed first page that flag is
    // false, and the retry would be refused.
    if (state().unavailableLoading || (!firstPage && !state().unavailableHasMore))
        co_return;
    auto reading = firstPage
        ? readUnavailableFirstPage()
        : (m_unavailable->lastPageFailed() ? m_unavailable->retryMoreSettled() : m_unavailable->moreSettled());
    co_await std::move(reading);
}

void BookmarkGroupDetailViewModel::retryError()
{
    // After a failed later page hasMore is still true and posts are shown, so that page alone is
    // asked for again. After a failed first page hasMore is false, even with old posts on screen,
    // and both lists are read again.
    if (state().hasMore && m_posts->count() > 0)
        fireAndForget(loadMore());
    else
        fireAndForget(reload());
}

void BookmarkGroupDetailViewModel::nearEnd()
{
    // After a failure, paging resumes only through the retry button.
    if (!state().error)
        fireAndForget(loadMore());
}

void BookmarkGroupDetailViewModel::select(const QString &postId)
{
    BookmarkGroupDetailState next = state();
    next.selectedPost = postId;
    publish(std::move(next));
}

// A caller that got true must call finishBusy() when done; until then each further call returns
// false.
bool BookmarkGroupDetailViewModel::beginBusy()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

QCoro::Task<BookmarkMoveDecision> BookmarkGroupDetailViewModel::prepareMove(QString postId)
{
    // Shared by the action's body, its failure handler and this coroutine. It stays at "nothing"
    // when the body finds the item stale, so the page opens no sheet.
    const auto decision = std::make_shared<BookmarkMoveDecision>();
    auto body = [this, decision, postId](ScreenAction &action) -> QCoro::Task<void> {
        const std::shared_ptr<BookmarkGroupController> controller = m_link.controller();
        // The groups are read before the relation, so the sheet opens on a list just refreshed.
        co_await action.wait(controller->reload());
        const std::shared_ptr<BookmarkGroupRepository> repository
            = m_link.container().read(bookmarkGroupRepositoryProvider);
        const BookmarkRelation relation = co_await action.wait(repository->readBookmark(postId));
        if (!relation.bookmarked || relation.postId != postId) {
            // The item is stale (un-favourited elsewhere): read the lists again instead.
            co_await reload();
            co_return;
        }
        // Tested after both reads, because a group command may have started or become unsettled
        // while they were awaited.
        if (!controller->isIdle()) {
            decision->kind = BookmarkMoveDecision::Kind::toast;
            decision->message = QStringLiteral("分组状态待确认，请先重试或核对原操作");
            co_return;
        }
        decision->kind = BookmarkMoveDecision::Kind::openSheet;
        decision->relation = relation;
    };
    // On failure the handler replaces whatever the body may have written with a toast, so the page
    // gets no half-filled openSheet decision.
    auto running = runAction(
        std::move(body),
        [decision](const ScreenActionFailure &failure) {
            *decision = BookmarkMoveDecision {};
            decision->kind = BookmarkMoveDecision::Kind::toast;
            decision->message = failure.message;
        },
        QStringLiteral("暂时无法整理这条收藏，请重试"));
    (void)co_await std::move(running);
    co_return *decision;
}

QCoro::Task<void> BookmarkGroupDetailViewModel::unfavorite(QString postId)
{
    auto running = runAction([this, postId = std::move(postId)](ScreenAction &action) -> QCoro::Task<void> {
        const bool removed = co_await action.wait(m_link.controller()->unfavorite(postId));
        // controllerChanged() may schedule a reload for the same un-favourite. The two can
        // overlap: the later one raises the generation, and pages of the earlier one are dropped.
        if (removed)
            co_await reload();
    });
    (void)co_await std::move(running);
}

std::shared_ptr<BookmarkMoveSheetViewModel> BookmarkGroupDetailViewModel::makeMoveSheet(BookmarkMoveSheetArgs args) const
{
    return std::make_shared<BookmarkMoveSheetViewModel>(m_link.container(), std::move(args));
}
