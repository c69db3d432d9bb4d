/*
 * Loads, pages and updates the inner tabs of the discover screen. A first-page load takes a token,
 * marks its tab, fetches through a fresh PagedStore whose loader calls page(), and after the wait
 * writes its result only if isCurrent() still accepts the token. The store of a successful load
 * goes into m_pages, where loadMore() continues it under a token of its own, so a reload and a
 * paging call of one tab supersede each other. Post changes go into m_latePosts and are merged
 * over pages requested earlier; follow events mark the following tab in m_staleTabs until it is
 * loaded again.
 */
#include "viewmodels/discover/discover_view_model.h"

#include "api/client/api_exception.h"
#include "api/community/community_repository.h"
#include "api/feed/feed_repository.h"
#include "async/fire_and_forget.h"
#include "stores/creator/creator_follow_event.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/post/post_interaction_coordinator.h"
#include "viewmodels/discover/discover_follow_change.h"
#include "viewmodels/discover/discover_list_merge.h"

#include <QPointer>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

constexpr QStringView kDiscoverFirstLoadFailed = u"发现页暂时加载失败";
constexpr QStringView kDiscoverRefreshFailed = u"刷新失败，当前展示上次内容";

// An exception_ptr cannot be inspected directly, so the error is thrown again here to read its
// type. Anything that is not an ApiException of the two network kinds counts as final.
bool discoverRetriable(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.type() == ApiExceptionType::connection || exception.type() == ApiExceptionType::timeout;
    } catch (...) {
        return false;
    }
}

// Runs the action; a connection failure or time-out runs it once more at once, and that outcome stands.
template<class T> QCoro::Task<T> discoverRetryNetwork(std::function<QCoro::Task<T>()> action)
{
    std::exception_ptr firstError;
    try {
        QCoro::Task<T> first = action();
        co_return co_await std::move(first);
    } catch (...) {
        // The error is carried out of the handler because co_await is not allowed inside a catch
        // block; the second attempt has to run after it.
        firstError = std::current_exception();
    }
    // The stored pointer keeps the error's own type, so the caller sees the same exception the
    // action threw.
    if (!discoverRetriable(firstError))
        std::rethrow_exception(firstError);
    QCoro::Task<T> second = action();
    co_return co_await std::move(second);
}

// The unreachable co_return makes this a coroutine: the exception is then kept in the task and
// surfaces where the task is awaited, not at the call.
template<class T> QCoro::Task<T> discoverGone()
{
    throw std::runtime_error("the discover view model is gone");
    co_return T {};
}

// An empty value means the request failed; the error itself is not kept.
template<class T> struct DiscoverSettled {
    std::optional<T> value;
};

// Waits for the task, catching its failure, so two requests run side by side and neither stops the other.
template<class T> QCoro::Task<DiscoverSettled<T>> discoverSettle(QCoro::Task<T> task)
{
    DiscoverSettled<T> settled;
    try {
        settled.value.emplace(co_await std::move(task));
    } catch (...) {
    }
    co_return settled;
}

// The rows of a tab's pages from `from` on.
template<class T> QList<T> discoverRowsOf(const PagedStore &pages, qsizetype from = 0)
{
    // With `from` 20 and 35 rows in the store, this returns rows 20 to 34; a `from` at or past the
    // count gives an empty list. A row for which pagedItem finds no T is skipped.
    QList<T> rows;
    for (qsizetype row = from; row < pages.count(); ++row) {
        if (const T *item = pagedItem<T>(pages, row))
            rows.append(*item);
    }
    return rows;
}

} // namespace

// One fetched page in a form that suits both kinds of tab. page() fills either posts or
// communities and leaves the other empty, which lets the row conversion in openPages() walk both
// without knowing the tab.
struct DiscoverViewModel::PageData {
    QList<FeedPost> posts;
    QList<CommunitySummary> communities;
    std::optional<QString> nextCursor;
    bool hasMore = false;
};

DiscoverViewModel::DiscoverViewModel(std::shared_ptr<FeedRepository> feedRepository,
    std::shared_ptr<CommunityRepository> communityRepository, CoordinatorSource coordinator,
    DiscoverSessionKey sessionKey)
    : ScreenStateHolder(DiscoverViewState {})
    , m_feedRepository(std::move(feedRepository))
    , m_communityRepository(std::move(communityRepository))
    , m_coordinator(std::move(coordinator))
    , m_sessionKey(std::move(sessionKey))
{
    // One build serves one session key: its actions end with the build.
    const QPointer<DiscoverViewModel> self(this);
    // The scope hands out a check that an action can ask again later. The QPointer covers a holder
    // that was destroyed, m_disposed one that still exists but has ended.
    setActionScope([self]() -> std::function<bool()> { return [self] { return self && !self->m_disposed; }; });
}

// Only builds the store; the caller starts the first fetch. The loader holds a QPointer instead of
// `this` because the store is shared and a waiting coroutine may keep it longer than the view
// model lives.
std::shared_ptr<PagedStore> DiscoverViewModel::openPages(int index, bool retryFirst)
{
    const QPointer<DiscoverViewModel> self(this);
    std::function<QCoro::Task<PageData>(const PageRequest &)> load = [self, index, retryFirst](const PageRequest &request) {
        // The retry may call again after a wait: it must not reach a holder that is gone.
        std::function<QCoro::Task<PageData>()> once = [self, index, cursor = request.cursor] {
            return self ? self->page(index, cursor) : discoverGone<PageData>();
        };
        // A request without a cursor is the first page. Later pages go out once whatever
        // retryFirst says, since loadMore() has its own way to ask again.
        return retryFirst && !request.cursor ? discoverRetryNetwork<PageData>(std::move(once)) : once();
    };
    std::function<PagedPage(const PageData &)> erase = [](const PageData &data) {
        // A repeated id keeps its first row.
        PagedPage erased;
        for (const FeedPost &post : data.posts)
            erased.items.append(PagedItem { QString::number(post.id), QVariant::fromValue(post) });
        for (const CommunitySummary &community : data.communities)
            erased.items.append(PagedItem { QString::number(community.id), QVariant::fromValue(community) });
        // The cursor is passed on only with hasMore, so a page that has a cursor but hasMore false
        // ends the paging. The tabs can therefore derive hasMore from the store's cursor alone.
        if (data.hasMore)
            erased.nextCursor = data.nextCursor;
        return erased;
    };
    PagedStore::Options options;
    options.load = erasedPagedLoader<PageData>(std::move(load), std::move(erase));
    return std::make_shared<PagedStore>(std::move(options));
}

// One counter serves all tabs. If tab 0 gets 1, tab 1 gets 2 and tab 0 loads again with 3, then
// token 1 is outdated while 2 still holds. Counting starts at 1, so no token equals the 0 that
// isCurrent() reads for a tab without an entry.
quint64 DiscoverViewModel::newToken(int index)
{
    const quint64 token = ++m_lastToken;
    m_loadTokens.insert(index, token);
    return token;
}

// Ask this after a wait and before writing to a tab, and check first that the holder still exists,
// because it reads members.
bool DiscoverViewModel::isCurrent(int index, quint64 token, const DiscoverSessionKey &key) const
{
    return !m_disposed && key == m_sessionKey && m_loadTokens.value(index) == token;
}

// Replaces the whole tab state. A caller that has waited must start from a fresh
// state().tab(index); writing back a copy taken before the wait would undo changes made meanwhile.
void DiscoverViewModel::setTab(int index, DiscoverTabState tabState)
{
    setState(state().withTab(index, std::move(tabState)));
}

// Members are read only before the wait, and the results go into locals, so the code after a wait
// does not need the view model.
QCoro::Task<DiscoverViewModel::PageData> DiscoverViewModel::page(int index, std::optional<QString> cursor)
{
    PageData data;
    if (index == DiscoverViewState::kCommunitiesTab) {
        QCoro::Task<CursorPage<CommunitySummary>> fetching
            = m_communityRepository->fetchCommunities(std::nullopt, std::move(cursor));
        const CursorPage<CommunitySummary> communities = co_await std::move(fetching);
        data.communities = communities.items;
        data.nextCursor = communities.nextCursor;
        data.hasMore = communities.hasMore;
        co_return data;
    }
    const std::shared_ptr<FeedRepository> repository = m_feedRepository;
    const bool following = index == DiscoverViewState::kFollowingTab;
    // Repository and cursor are captured by value, so the closure depends neither on the view
    // model nor on this frame when the coordinator runs it.
    std::function<QCoro::Task<CursorPage<FeedPost>>()> fetch = [repository, following, cursor] {
        return following ? repository->fetchFollowing(cursor) : repository->fetchDiscovery(cursor);
    };
    std::function<QList<FeedPost>(const CursorPage<FeedPost> &)> postsOf
        = [](const CursorPage<FeedPost> &posts) { return posts.items; };
    // The coordinator is asked for again with each feed page, as the source may answer null by
    // then; the page is then fetched directly.
    const std::shared_ptr<PostInteractionCoordinator> coordinator = m_coordinator ? m_coordinator() : nullptr;
    QCoro::Task<CursorPage<FeedPost>> loading
        = coordinator ? coordinator->load<CursorPage<FeedPost>>(std::move(fetch), std::move(postsOf)) : fetch();
    const CursorPage<FeedPost> posts = co_await std::move(loading);
    data.posts = posts.items;
    data.nextCursor = posts.nextCursor;
    data.hasMore = posts.hasMore;
    co_return data;
}

QCoro::Task<void> DiscoverViewModel::loadTab(int index, DiscoverSessionKey key, bool refresh, bool background)
{
    if (m_disposed || key != m_sessionKey)
        co_return;
    const QPointer<DiscoverViewModel> self(this);
    const DiscoverTabState before = state().tab(index);
    // Read before the request starts, so that a post change recorded while the page is in flight
    // can be told from one the page may already contain.
    const qint64 startRevision = m_latePosts.revision();
    const quint64 token = newToken(index);
    // The new token has just outdated a loadMore() still waiting on this tab. That call returns
    // without writing, so its isLoadingMore flag must be cleared here or it would stay set. On a
    // loaded tab a background reload sets neither isLoading nor isRefreshing, so it runs without a
    // sign.
    setTab(index,
        before.copyWith({ .isLoading = !before.hasLoaded,
            .isRefreshing = refresh && !background,
            .isLoadingMore = false,
            .message = std::optional<QString>() }));

    if (index == DiscoverViewState::kCommunitiesTab) {
        // The last argument turns the single retry on for a load that is not a refresh.
        QCoro::Task<void> communities = loadCommunities(token, key, before, !refresh);
        co_await std::move(communities);
        co_return;
    }

    const std::shared_ptr<PagedStore> pages = openPages(index, !refresh);
    QCoro::Task<void> fetching = pages->reloadFirstPageSettled();
    co_await std::move(fetching);
    // The existence check must come first, as isCurrent() is a member call. An outdated load
    // leaves the flags alone too: they belong to the newer one.
    if (!self || !self->isCurrent(index, token, key))
        co_return;
    const DiscoverTabState current = state().tab(index);
    if (pages->firstPageFailed()) {
        // The rows, cursor and hasLoaded stay as they are. After a failed first load hasLoaded is
        // still false and the message is set, which stops ensureInitialLoad() but not refresh().
        setTab(index,
            current.copyWith({ .isLoading = false,
                .isRefreshing = false,
                .message = before.hasLoaded ? kDiscoverRefreshFailed.toString() : kDiscoverFirstLoadFailed.toString() }));
        co_return;
    }
    QList<FeedPost> posts;
    for (const FeedPost &post : discoverRowsOf<FeedPost>(*pages))
        posts.append(m_latePosts.merged(post, startRevision));
    const std::optional<QString> nextCursor = pages->nextCursor();
    setTab(index,
        current.copyWith({ .posts = posts,
            .communities = QList<CommunitySummary>(),
            .joinedCommunities = QList<CommunitySummary>(),
            .nextCursor = nextCursor,
            .hasMore = nextCursor.has_value(),
            .hasLoaded = true,
            .isLoading = false,
            .isRefreshing = false }));
    // Stored only after success: when a refresh fails, the earlier store remains and still matches
    // the rows and cursor the tab shows, so paging can go on from there.
    m_pages.insert(index, pages);
    m_staleTabs.remove(index);
}

// Loads the two halves of the communities tab and lets each succeed or fail alone. `before` is the
// tab as it was when the load started; a half that fails takes its list from there.
QCoro::Task<void> DiscoverViewModel::loadCommunities(
    quint64 token, DiscoverSessionKey key, DiscoverTabState before, bool retry)
{
    const QPointer<DiscoverViewModel> self(this);
    const std::shared_ptr<CommunityRepository> repository = m_communityRepository;
    std::function<QCoro::Task<CursorPage<CommunitySummary>>()> joined
        = [repository] { return repository->fetchMyCommunities(QStringLiteral("joined"), std::nullopt); };
    // Both start before either is awaited: the joined communities, and the recommended ones, which page on.
    QCoro::Task<CursorPage<CommunitySummary>> joinedTask
        = retry ? discoverRetryNetwork<CursorPage<CommunitySummary>>(joined) : joined();
    // Wrapped so that a failure here cannot leave this coroutine before the recommended half has
    // been awaited.
    QCoro::Task<DiscoverSettled<CursorPage<CommunitySummary>>> joinedSettling = discoverSettle(std::move(joinedTask));
    const std::shared_ptr<PagedStore> pages = openPages(DiscoverViewState::kCommunitiesTab, retry);
    QCoro::Task<void> recommendedSettling = pages->reloadFirstPageSettled();
    const DiscoverSettled<CursorPage<CommunitySummary>> joinedPage = co_await std::move(joinedSettling);
    co_await std::move(recommendedSettling);
    if (!self || !self->isCurrent(DiscoverViewState::kCommunitiesTab, token, key))
        co_return;
    const bool recommendedLoaded = !pages->firstPageFailed();

    // Read after the wait so that pendingCommunityIds keeps the memberships changed in the
    // meantime.
    DiscoverTabState next = state().tab(DiscoverViewState::kCommunitiesTab);
    // If the joined request fails and the recommended one succeeds, failures is 1: the tab counts
    // as loaded, shows the partial message and takes the old joined list beside the new
    // recommendations. Only with 2 does hasLoaded keep its former value.
    const int failures = (joinedPage.value ? 0 : 1) + (recommendedLoaded ? 0 : 1);
    if (failures == 2) {
        next.message = before.hasLoaded ? kDiscoverRefreshFailed.toString() : kDiscoverFirstLoadFailed.toString();
        next.hasLoaded = before.hasLoaded;
    } else {
        next.message = failures == 1 ? std::optional<QString>(QStringLiteral("部分社区内容加载失败，可稍后重试")) : std::nullopt;
        next.hasLoaded = true;
    }
    next.joinedCommunities = joinedPage.value ? joinedPage.value->items : before.joinedCommunities;
    if (recommendedLoaded) {
        next.communities = discoverRowsOf<CommunitySummary>(*pages);
        next.nextCursor = pages->nextCursor();
        next.hasMore = next.nextCursor.has_value();
        // Replaced together with the list and cursor, so that loadMore() continues the
        // recommendations shown. The joined list has no store.
        m_pages.insert(DiscoverViewState::kCommunitiesTab, pages);
    } else {
        next.communities = before.communities;
        next.nextCursor = before.nextCursor;
        next.hasMore = before.hasMore;
    }
    next.isLoading = false;
    next.isRefreshing = false;
    setTab(DiscoverViewState::kCommunitiesTab, std::move(next));
    if (failures < 2)
        m_staleTabs.remove(DiscoverViewState::kCommunitiesTab);
}

QCoro::Task<void> DiscoverViewModel::refresh(bool background)
{
    const int index = state().selectedTab;
    // A background reload of a loaded tab does not set isRefreshing, so a foreground refresh may
    // start during one; its newer token then makes the earlier answer drop.
    if (state().currentTab().isRefreshing)
        co_return;
    QCoro::Task<void> loading = loadTab(index, m_sessionKey, true, background);
    co_await std::move(loading);
}

QCoro::Task<void> DiscoverViewModel::ensureInitialLoad()
{
    const DiscoverTabState tab = state().currentTab();
    // The message check keeps a failed first load from being repeated by each call; a refresh, or
    // leaving the tab and selecting it again, still loads.
    if (tab.hasLoaded || tab.isLoading || tab.message)
        co_return;
    QCoro::Task<void> loading = loadTab(state().selectedTab, m_sessionKey, false, false);
    co_await std::move(loading);
}

QCoro::Task<void> DiscoverViewModel::selectTab(int index)
{
    // Other indexes are ignored, as writing their state would add a key that the tab map must not
    // hold.
    if (index < DiscoverViewState::kSquareTab || index > DiscoverViewState::kCommunitiesTab)
        co_return;
    const DiscoverTabState tab = state().tab(index);
    if (index == state().selectedTab) {
        if (m_staleTabs.contains(index) && tab.hasLoaded) {
            QCoro::Task<void> refreshing = refresh();
            co_await std::move(refreshing);
        }
        co_return;
    }
    DiscoverViewState next = state();
    next.selectedTab = index;
    setState(std::move(next));
    // A loaded tab is shown as it is unless it is stale, and a running load will fill its tab by
    // itself. Otherwise a stale loaded tab is refreshed with its rows still showing, and a tab
    // that never loaded gets a first load with the retry.
    if ((tab.hasLoaded && !m_staleTabs.contains(index)) || tab.isLoading)
        co_return;
    QCoro::Task<void> loading = loadTab(index, m_sessionKey, tab.hasLoaded, false);
    co_await std::move(loading);
}

QCoro::Task<void> DiscoverViewModel::loadMore()
{
    const int index = state().selectedTab;
    const DiscoverTabState tab = state().tab(index);
    if (!tab.hasLoaded || tab.isLoading || tab.isRefreshing || tab.isLoadingMore || !tab.hasMore || !tab.nextCursor)
        co_return;
    // Held for the wait: a newer load of the tab replaces the entry, not the pages this call opens.
    const std::shared_ptr<PagedStore> pages = m_pages.value(index);
    if (!pages)
        co_return;
    const QPointer<DiscoverViewModel> self(this);
    const qint64 startRevision = m_latePosts.revision();
    const DiscoverSessionKey key = m_sessionKey;
    // Drawn from the same tokens as the first-page loads: a reload that starts during the wait
    // outdates this call, and its rows are not appended to the new list.
    const quint64 token = newToken(index);
    setTab(index, tab.copyWith({ .isLoadingMore = true, .message = std::optional<QString>() }));

    // Marks where the new rows begin. With 20 rows before and 38 after, rows 20 to 37 are
    // appended.
    const qsizetype listedBefore = pages->count();
    // After a failure the same page is asked for again.
    QCoro::Task<void> fetching = pages->lastPageFailed() ? pages->retryMoreSettled() : pages->moreSettled();
    co_await std::move(fetching);
    if (!self || !self->isCurrent(index, token, key))
        co_return;
    DiscoverTabState next = state().tab(index);
    next.isLoadingMore = false;
    // The cursor and hasMore stay, so the next call passes the guard above, finds lastPageFailed()
    // still set on the same store and asks for that page again.
    if (pages->lastPageFailed()) {
        next.message = QStringLiteral("加载更多失败，请稍后重试");
        setTab(index, std::move(next));
        co_return;
    }
    // The rows shown already stay as the tab has them (with the changes applied to them since).
    if (index == DiscoverViewState::kCommunitiesTab) {
        next.communities
            = DiscoverListMerge::appendUnique(next.communities, discoverRowsOf<CommunitySummary>(*pages, listedBefore));
    } else {
        QList<FeedPost> posts;
        for (const FeedPost &post : discoverRowsOf<FeedPost>(*pages, listedBefore))
            posts.append(m_latePosts.merged(post, startRevision));
        next.posts = DiscoverListMerge::appendUnique(next.posts, posts);
    }
    next.nextCursor = pages->nextCursor();
    next.hasMore = next.nextCursor.has_value();
    setTab(index, std::move(next));
    m_staleTabs.remove(index);
}

// Recording covers pages still in flight, and the loop covers rows already listed. It does not
// stop at a match because the same post may be listed in more than one tab.
void DiscoverViewModel::postInteractionsChanged(const FeedPost &post)
{
    m_latePosts.record(post);
    DiscoverViewState next = state();
    for (auto tab = next.tabs.begin(); tab != next.tabs.end(); ++tab) {
        for (FeedPost &shown : tab->posts) {
            if (shown.id == post.id)
                shown = DiscoverLatePosts::withInteractionsOf(shown, post);
        }
    }
    setState(std::move(next));
}

void DiscoverViewModel::creatorFollowChanged(const CreatorFollowEvent &event)
{
    if (m_disposed || !m_sessionKey.matches(event.session))
        return;
    setState(DiscoverFollowChange::appliedTo(state(), event));
    // A following tab that has not loaded needs no mark: its first load will fetch the list
    // anyway.
    if (!state().tab(DiscoverViewState::kFollowingTab).hasLoaded)
        return;
    m_staleTabs.insert(DiscoverViewState::kFollowingTab);
    // The change above is visible at once, before the server answers this reload. If another tab
    // is selected, the mark waits until selectTab() opens the following tab.
    if (state().selectedTab == DiscoverViewState::kFollowingTab)
        fireAndForget(refresh());
}

QCoro::Task<void> DiscoverViewModel::toggleCommunityMembership(qint64 communityId)
{
    constexpr int index = DiscoverViewState::kCommunitiesTab;
    const DiscoverTabState tab = state().tab(index);
    if (tab.pendingCommunityIds.contains(communityId))
        co_return;
    std::optional<CommunitySummary> community;
    // The joined list is searched first, so its copy is used when a community is in both lists. An
    // id in neither list does nothing.
    for (const QList<CommunitySummary> *list : { &tab.joinedCommunities, &tab.communities }) {
        for (const CommunitySummary &item : *list) {
            if (!community && item.id == communityId)
                community = item;
        }
    }
    if (!community)
        co_return;
    // The id is part of the key, for example "membership:42", so different communities can be
    // changed side by side.
    auto running = runKeyedAction(QStringLiteral("membership:%1").arg(communityId),
        [this, communityId, community = *community](ScreenAction &action) -> QCoro::Task<void> {
            DiscoverTabState pending = state().tab(index);
            pending.message = std::nullopt;
            pending.pendingCommunityIds.insert(communityId);
            setTab(index, std::move(pending));

            // An answer for a holder of an earlier build (another account) is dropped.
            const std::optional<CommunitySummary> changed
                = co_await action.attempt(m_communityRepository->setMembership(community, !community.viewer.isJoined));
            // Read again after the wait: if 7 and 9 are both in flight, the answer for 7 must
            // remove only 7 and keep 9 pending.
            DiscoverTabState next = state().tab(index);
            next.pendingCommunityIds.remove(communityId);
            if (!changed) {
                next.message = QStringLiteral("社区操作失败，请稍后重试");
                setTab(index, std::move(next));
                co_return;
            }
            // The lists change only now, with the server's answer, so a failure has nothing to
            // roll back.
            next.communities = DiscoverListMerge::upsert(next.communities, *changed);
            if (changed->viewer.isJoined) {
                next.joinedCommunities = DiscoverListMerge::upsert(next.joinedCommunities, *changed);
            } else {
                next.joinedCommunities.removeIf([&](const CommunitySummary &item) { return item.id == communityId; });
            }
            setTab(index, std::move(next));
            // Called last, when the tab already shows the result, and with the membership the
            // server answered, not the one asked for. The publisher may be unset.
            if (m_publishMembership)
                m_publishMembership(communityId, changed->viewer.isJoined);
        });
    (void)co_await std::move(running);
}
