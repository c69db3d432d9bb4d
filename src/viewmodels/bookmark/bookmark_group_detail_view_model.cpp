#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"

#include "api/bookmark/bookmark_group_repository.h"
#include "api/bookmark/bookmark_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "async/fire_and_forget.h"
#include "providers/provider_container.h"
#include "stores/bookmark/bookmark_group_controller.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <exception>

namespace {

QString bookmarkDetailFailure(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.message();
    } catch (...) {
        return fallback;
    }
}

} // namespace

BookmarkGroupDetailViewModel::BookmarkGroupDetailViewModel(ProviderContainer &container, QString groupId, QObject *parent)
    : QObject(parent)
    , m_link(container)
    , m_groupId(std::move(groupId))
{
    connect(&m_link, &BookmarkScreenLink::controllerChanged, this, &BookmarkGroupDetailViewModel::controllerChanged);
    connect(&m_link, &BookmarkScreenLink::identityChanged, this, &BookmarkGroupDetailViewModel::identityChanged);
    const BookmarkGroupControllerState &s = m_link.controller()->state();
    m_seenUnfavoritePostId = s.unfavoritePostId;
    if (s.snapshot)
        m_seenRevision = s.snapshot->revision;
    QTimer::singleShot(0, this, [this] { fireAndForget(reloadAll()); });
}

BookmarkGroupDetailViewModel::~BookmarkGroupDetailViewModel()
{
    // Every result still in flight is dropped.
    ++m_generation;
    m_alive = false;
}

bool BookmarkGroupDetailViewModel::isCustom() const
{
    return m_groupId != QLatin1String("all") && m_groupId != QLatin1String("ungrouped");
}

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
    return found ? found->name : QStringLiteral("收藏分组");
}

bool BookmarkGroupDetailViewModel::groupMissing() const
{
    const BookmarkGroupControllerState &s = m_link.controller()->state();
    return isCustom() && s.snapshot && !s.loadError && !group();
}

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
    const bool revised = m_seenRevision && revision && *m_seenRevision != *revision;
    m_seenUnfavoritePostId = s.unfavoritePostId;
    if (revision)
        m_seenRevision = revision;
    if (unfavorited || revised) {
        QPointer<BookmarkGroupDetailViewModel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                fireAndForget(self->reload());
        });
    }
    publish();
}

void BookmarkGroupDetailViewModel::identityChanged()
{
    m_state.posts.clear();
    m_state.unavailable.clear();
    m_state.selectedPost.reset();
    m_seenUnfavoritePostId.reset();
    m_seenRevision.reset();
    ++m_generation;
    publish();
    fireAndForget(reloadAll());
}

QCoro::Task<void> BookmarkGroupDetailViewModel::reloadAll()
{
    QPointer<BookmarkGroupDetailViewModel> self(this);
    const std::shared_ptr<BookmarkGroupController> controller = m_link.controller();
    auto groups = controller->reload();
    auto lists = reload();
    co_await std::move(groups);
    co_await std::move(lists);
}

QCoro::Task<CursorPage<FeedPost>> BookmarkGroupDetailViewModel::readPosts(std::optional<QString> cursor)
{
    if (m_groupId == QLatin1String("all")) {
        const std::shared_ptr<FeedRepository> feed = m_link.container().read(feedRepositoryProvider);
        co_return co_await feed->fetchMyBookmarks(std::move(cursor));
    }
    const std::shared_ptr<BookmarkGroupRepository> repository = m_link.container().read(bookmarkGroupRepositoryProvider);
    co_return co_await repository->listBookmarks(std::move(cursor), m_groupId);
}

QCoro::Task<void> BookmarkGroupDetailViewModel::reload()
{
    const qint64 generation = ++m_generation;
    const SessionIdentity identity = m_link.currentIdentity();
    m_state.loading = true;
    m_state.error.reset();
    m_state.cursor.reset();
    m_state.unavailableCursor.reset();
    m_state.hasMore = false;
    m_state.unavailableHasMore = false;
    m_state.loadingMore = false;
    m_state.unavailableLoading = false;
    publish();
    QPointer<BookmarkGroupDetailViewModel> self(this);
    auto unavailable = readUnavailable(true);
    std::optional<CursorPage<FeedPost>> page;
    std::exception_ptr failure;
    try {
        auto reading = readPosts(std::nullopt);
        page = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !still(generation, identity)) {
        co_await std::move(unavailable);
        co_return;
    }
    if (page) {
        QList<FeedPost> posts;
        QSet<qint64> seen;
        for (const FeedPost &post : page->items) {
            if (!seen.contains(post.id)) {
                seen.insert(post.id);
                posts.append(post);
            }
        }
        m_state.posts = posts;
        m_state.cursor = page->nextCursor;
        m_state.hasMore = page->hasMore;
    } else {
        m_state.error = bookmarkDetailFailure(failure, QStringLiteral("收藏暂时无法读取，请重试"));
    }
    m_state.loading = false;
    publish();
    co_await std::move(unavailable);
}

QCoro::Task<void> BookmarkGroupDetailViewModel::loadMore()
{
    if (m_state.loading || m_state.loadingMore || !m_state.hasMore || !m_state.cursor)
        co_return;
    const qint64 generation = m_generation;
    const SessionIdentity identity = m_link.currentIdentity();
    m_state.loadingMore = true;
    publish();
    QPointer<BookmarkGroupDetailViewModel> self(this);
    std::optional<CursorPage<FeedPost>> page;
    try {
        auto reading = readPosts(m_state.cursor);
        page = co_await std::move(reading);
    } catch (...) {
    }
    if (!self || !still(generation, identity))
        co_return;
    if (page) {
        QSet<qint64> seen;
        for (const FeedPost &post : m_state.posts)
            seen.insert(post.id);
        for (const FeedPost &post : page->items) {
            if (!seen.contains(post.id)) {
                seen.insert(post.id);
                m_state.posts.append(post);
            }
        }
        m_state.cursor = page->nextCursor;
        m_state.hasMore = page->hasMore;
        m_state.error.reset();
    } else {
        m_state.error = QStringLiteral("加载更多失败，可重试");
    }
    m_state.loadingMore = false;
    publish();
}

QCoro::Task<void> BookmarkGroupDetailViewModel::readUnavailable(bool firstPage)
{
    if (m_state.unavailableLoading || (!firstPage && !m_state.unavailableHasMore))
        co_return;
    const qint64 generation = m_generation;
    const SessionIdentity identity = m_link.currentIdentity();
    m_state.unavailableLoading = true;
    m_state.unavailableError.reset();
    publish();
    QPointer<BookmarkGroupDetailViewModel> self(this);
    const std::shared_ptr<BookmarkGroupRepository> repository = m_link.container().read(bookmarkGroupRepositoryProvider);
    std::optional<CursorPage<UnavailableBookmark>> page;
    std::exception_ptr failure;
    try {
        auto reading
            = repository->listUnavailable(firstPage ? std::nullopt : m_state.unavailableCursor, m_groupId);
        page = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !still(generation, identity))
        co_return;
    if (page) {
        QList<UnavailableBookmark> items = firstPage ? QList<UnavailableBookmark>() : m_state.unavailable;
        QSet<QString> seen;
        for (const UnavailableBookmark &item : items)
            seen.insert(item.postId);
        for (const UnavailableBookmark &item : page->items) {
            if (!seen.contains(item.postId)) {
                seen.insert(item.postId);
                items.append(item);
            }
        }
        m_state.unavailable = items;
        m_state.unavailableCursor = page->nextCursor;
        m_state.unavailableHasMore = page->hasMore;
    } else {
        m_state.unavailableError = bookmarkDetailFailure(failure, QStringLiteral("暂时无法读取不可查看的收藏"));
    }
    m_state.unavailableLoading = false;
    publish();
}

void BookmarkGroupDetailViewModel::retryError()
{
    if (m_state.hasMore && !m_state.posts.isEmpty())
        fireAndForget(loadMore());
    else
        fireAndForget(reload());
}

void BookmarkGroupDetailViewModel::nearEnd()
{
    // After a failure, paging resumes only through the retry button.
    if (!m_state.error)
        fireAndForget(loadMore());
}

void BookmarkGroupDetailViewModel::select(const QString &postId)
{
    m_state.selectedPost = postId;
    publish();
}

bool BookmarkGroupDetailViewModel::beginBusy()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

QCoro::Task<BookmarkMoveDecision> BookmarkGroupDetailViewModel::prepareMove(QString postId)
{
    const SessionIdentity identity = m_link.currentIdentity();
    QPointer<BookmarkGroupDetailViewModel> self(this);
    const std::shared_ptr<BookmarkGroupController> controller = m_link.controller();
    BookmarkMoveDecision decision;
    try {
        auto reloading = controller->reload();
        co_await std::move(reloading);
        if (!self || !m_link.isCurrent(identity))
            co_return decision;
        const std::shared_ptr<BookmarkGroupRepository> repository
            = m_link.container().read(bookmarkGroupRepositoryProvider);
        auto reading = repository->readBookmark(postId);
        const BookmarkRelation relation = co_await std::move(reading);
        if (!self || !m_link.isCurrent(identity))
            co_return decision;
        if (!relation.bookmarked || relation.postId != postId) {
            // The item is stale (un-favourited elsewhere): read the lists again instead.
            auto lists = reload();
            co_await std::move(lists);
            co_return decision;
        }
        if (!controller->isIdle()) {
            decision.kind = BookmarkMoveDecision::Kind::toast;
            decision.message = QStringLiteral("分组状态待确认，请先重试或核对原操作");
            co_return decision;
        }
        decision.kind = BookmarkMoveDecision::Kind::openSheet;
        decision.relation = relation;
    } catch (...) {
        if (!self || !m_link.isCurrent(identity))
            co_return BookmarkMoveDecision {};
        decision.kind = BookmarkMoveDecision::Kind::toast;
        decision.message = bookmarkDetailFailure(std::current_exception(), QStringLiteral("暂时无法整理这条收藏，请重试"));
    }
    co_return decision;
}

QCoro::Task<void> BookmarkGroupDetailViewModel::unfavorite(QString postId)
{
    const SessionIdentity identity = m_link.currentIdentity();
    QPointer<BookmarkGroupDetailViewModel> self(this);
    auto removing = m_link.controller()->unfavorite(std::move(postId));
    const bool removed = co_await std::move(removing);
    if (removed && self && m_link.isCurrent(identity)) {
        auto lists = reload();
        co_await std::move(lists);
    }
}
