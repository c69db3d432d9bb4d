/*
 * Supplies the data behind the personal collection screens: a fixed table of entries, own posts by
 * tab, followed creators, and created and joined communities. Posts and creators are turned into
 * keyed, type-erased rows for a PagedCollection that is built when first asked for. Communities
 * page two plain lists side by side instead, with a generation counter that lets a reload overrule
 * whatever was still loading. The fromContainer() functions keep a bare pointer to the container,
 * so it must outlive what they return, and they look up the repository on each call.
 */
#include "viewmodels/mine/mine_collections.h"

#include "api/community/community_repository.h"
#include "api/community/community_repository_providers.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_repository.h"
#include "api/creator/creator_repository_providers.h"
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/paging/paged_collection.h"
#include "utils/sets.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSet>

namespace {

// Used where loadMore() is started without a waiting caller; loadMore() already reports a failed
// request through its notice signal.
void mineCollectionsIgnore(std::exception_ptr) {}

// "More" without a usable cursor counts as the end. Asking with no cursor would fetch the first
// page again.
bool mineCollectionsMore(bool hasMore, const std::optional<QString> &cursor)
{
    return hasMore && cursor && !cursor->isEmpty();
}

PagedPage minePostsPage(const CursorPage<FeedPost> &page)
{
    PagedPage erased;
    for (const FeedPost &post : page.items)
        erased.items.append(PagedItem { QString::number(post.id), QVariant::fromValue(post) });
    // The cursor is passed on only together with hasMore, so one that arrives with the last page
    // does not make the collection ask again.
    if (page.hasMore)
        erased.nextCursor = page.nextCursor;
    return erased;
}

PagedPage mineCreatorsPage(const CursorPage<CreatorSummary> &page)
{
    PagedPage erased;
    // The key is the creator id as text; unfollow() builds the same text to remove the row, so the
    // two must stay alike.
    for (const CreatorSummary &creator : page.items)
        erased.items.append(PagedItem { QString::number(creator.id), QVariant::fromValue(creator) });
    if (page.hasMore)
        erased.nextCursor = page.nextCursor;
    return erased;
}

// The communities of page not yet in list, in page order.
void mineCommunitiesAppend(QList<CommunitySummary> &list, const QList<CommunitySummary> &page)
{
    // Repeats inside the page are dropped too: list 1, 2 and page 2, 3, 3 give 1, 2, 3. A
    // community already listed keeps its old record.
    QSet<qint64> known;
    for (const CommunitySummary &community : list)
        known.insert(community.id);
    for (const CommunitySummary &community : page) {
        if (known.contains(community.id))
            continue;
        known.insert(community.id);
        list.append(community);
    }
}

} // namespace

const QList<MineCollectionEntry> &MineCollectionEntry::all()
{
    // Built once and kept for the life of the program, so references to its entries stay valid.
    // The first entry doubles as the fallback of of().
    static const QList<MineCollectionEntry> entries {
        { MineCollectionKind::posts, QStringLiteral("/mine/posts"), QStringLiteral("mine-posts"),
            QStringLiteral("我的动态"), QString() },
        { MineCollectionKind::placeholder, QStringLiteral("/mine/comments"), QStringLiteral("mine-comments"),
            QStringLiteral("我的评论"), QStringLiteral("还没有发表评论") },
        { MineCollectionKind::followedCreators, QStringLiteral("/mine/followed-creators"),
            QStringLiteral("mine-followed-creators"), QStringLiteral("我的关注"),
            QStringLiteral("还没有关注 UP 主") },
        { MineCollectionKind::chatGroups, QStringLiteral("/mine/groups"), QStringLiteral("mine-groups"),
            QStringLiteral("我的社群"), QStringLiteral("还没有加入社群") },
        { MineCollectionKind::communities, QStringLiteral("/mine/circles"), QStringLiteral("mine-circles"),
            QStringLiteral("我的社区"), QStringLiteral("还没有加入社区") },
        { MineCollectionKind::bookmarks, QStringLiteral("/mine/favorites"), QStringLiteral("mine-favorites"),
            QStringLiteral("收藏夹"), QString() },
    };
    return entries;
}

const MineCollectionEntry &MineCollectionEntry::of(MineCollectionKind kind)
{
    for (const MineCollectionEntry &entry : all()) {
        if (entry.kind == kind)
            return entry;
    }
    // A kind missing from the table yields the own posts entry rather than a dangling reference.
    return all().front();
}

// ---- own posts

MinePostsCollections::MinePostsCollections(Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
{
}

MinePostsCollections::~MinePostsCollections() = default;

QString MinePostsCollections::tabLabel(int tab)
{
    static const QString labels[kTabCount] = { QStringLiteral("全部"), QStringLiteral("日常"),
        QStringLiteral("创作"), QStringLiteral("社区") };
    // A tab out of range gives a null string instead of reading past the array.
    return tab >= 0 && tab < kTabCount ? labels[tab] : QString();
}

std::optional<QString> MinePostsCollections::tabPostType(int tab)
{
    // The numbers must match the order in tabLabel(). Tab 0 shows all posts, so it has no type,
    // and an unknown tab is treated the same way.
    switch (tab) {
    case 1:
        return QStringLiteral("personal");
    case 2:
        return QStringLiteral("creator");
    case 3:
        return QStringLiteral("community");
    default:
        return std::nullopt;
    }
}

std::shared_ptr<PagedCollection> MinePostsCollections::collection(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return nullptr;
    std::shared_ptr<PagedCollection> &slot = m_tabs[size_t(tab)];
    // A tab is built and started when first asked for, and later calls return the same collection
    // with its loaded rows.
    if (!slot) {
        PagedCollection::Options options;
        // The loader holds copies and not this, because the collection is shared and may outlive
        // its owner.
        const Fetch fetch = m_fetch;
        const std::optional<QString> postType = tabPostType(tab);
        options.loadPage = [fetch, postType](std::optional<QString> cursor) -> QCoro::Task<PagedPage> {
            co_return minePostsPage(co_await fetch(std::move(cursor), postType));
        };
        options.showListStatus = true;
        slot = std::make_shared<PagedCollection>(std::move(options));
        slot->start();
    }
    return slot;
}

QCoro::Task<void> MinePostsCollections::refresh()
{
    // Refreshes the current tab alone, and does not build one that was never opened.
    if (!built(m_current))
        co_return;
    // This copy keeps the collection alive until the reload ends, even if the owner goes away
    // meanwhile.
    const std::shared_ptr<PagedCollection> tab = m_tabs[size_t(m_current)];
    co_await tab->reload(false, true);
}

// ---- followed creators

MineFollowedCreators::MineFollowedCreators(Dependencies dependencies, QObject *parent)
    : ScreenStateHolder<MineFollowedCreatorsState>(
        MineFollowedCreatorsState {}, dependencies.sessionIdentity, std::chrono::milliseconds(0), {}, parent)
    , m_dependencies(std::move(dependencies))
{
}

MineFollowedCreators::~MineFollowedCreators() = default;

MinePostsCollections::Fetch MinePostsCollections::fromContainer(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    return [providers](std::optional<QString> cursor, std::optional<QString> postType) -> QCoro::Task<CursorPage<FeedPost>> {
        // The captured pointer is read before the first suspension, and the local shared pointer
        // then keeps the repository alive until the answer is in.
        const std::shared_ptr<FeedRepository> feed = providers->read(feedRepositoryProvider);
        co_return co_await feed->fetchMyPosts(std::move(cursor), std::move(postType));
    };
}

MineCommunitiesViewModel::Fetch MineCommunitiesViewModel::fromContainer(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    // The scope is "created" or "joined", as passed by reload() and loadMore().
    return [providers](QString scope, std::optional<QString> cursor) -> QCoro::Task<CursorPage<CommunitySummary>> {
        const std::shared_ptr<CommunityRepository> communities = providers->read(communityRepositoryProvider);
        co_return co_await communities->fetchMyCommunities(std::move(scope), std::move(cursor));
    };
}

MineFollowedCreators::Dependencies MineFollowedCreators::fromContainer(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies d;
    d.fetch = [providers](std::optional<QString> cursor) -> QCoro::Task<CursorPage<CreatorSummary>> {
        const std::shared_ptr<CreatorRepository> repository = providers->read(creatorRepositoryProvider);
        co_return co_await repository->fetchFollowedCreators(std::move(cursor));
    };
    d.unfollow = [providers](CreatorSummary creator) -> QCoro::Task<CreatorFollowMutationResult> {
        const std::shared_ptr<CreatorRepository> repository = providers->read(creatorRepositoryProvider);
        co_return co_await repository->setFollowing(std::move(creator), false);
    };
    d.sessionIdentity = [providers] { return providers->read(sessionIdentityProvider); };
    d.publish = [providers](qint64 creatorId, const SessionIdentity &identity, std::optional<qint64> followers,
                    bool following) {
        // Without a coordinator the change is simply not published.
        if (const auto coordinator = providers->read(creatorFollowCoordinatorProvider.notifier()))
            coordinator->publish(creatorId, identity, followers, following);
    };
    return d;
}

std::shared_ptr<PagedCollection> MineFollowedCreators::collection()
{
    // Also the way back after setFollowRevision() dropped the list: the next call builds a new one
    // and starts it.
    if (!m_collection) {
        PagedCollection::Options options;
        const auto fetch = m_dependencies.fetch;
        options.loadPage = [fetch](std::optional<QString> cursor) -> QCoro::Task<PagedPage> {
            co_return mineCreatorsPage(co_await fetch(std::move(cursor)));
        };
        m_collection = std::make_shared<PagedCollection>(std::move(options));
        m_collection->start();
    }
    return m_collection;
}

void MineFollowedCreators::setFollowRevision(qint64 revision)
{
    if (m_revision == revision)
        return;
    // The first revision is just noted, since there is no earlier one for the list to be outdated
    // against. Going from none to 5 changes nothing, 5 to 5 returns above, and 5 to 6 replaces the
    // list. The reset comes before the signal so that a listener calling collection() gets the new
    // one.
    const bool first = !m_revision;
    m_revision = revision;
    if (first)
        return;
    // A new key: the old list's late results are dropped with it.
    m_collection.reset();
    Q_EMIT collectionReplaced();
}

void MineFollowedCreators::setUnfollowing(qint64 creatorId, bool unfollowing)
{
    // Works on a copy and publishes it, so marks of other creators still being unfollowed are
    // kept.
    MineFollowedCreatorsState next = state();
    Sets::mark(next.unfollowing, creatorId, unfollowing);
    setState(std::move(next));
}

QCoro::Task<void> MineFollowedCreators::unfollow(CreatorSummary creator)
{
    // Carries the error out of the failure callback. It lives in this coroutine's frame, which is
    // still there while the action is awaited, so the callback may hold a reference to it.
    std::exception_ptr failure;
    auto body = [this, creator](ScreenAction &action) -> QCoro::Task<void> {
        // Held weakly and taken before the request: if the list is replaced meanwhile, the row is
        // removed from the old list if that still exists, and the new one is left alone.
        const std::weak_ptr<PagedCollection> list = m_collection;
        setUnfollowing(creator.id, true);
        const QPointer<MineFollowedCreators> self(this);
        // Clears the mark on success, on failure and when the coroutine is dropped part-way. The
        // view model may be gone by then, hence the QPointer.
        const auto settled = qScopeGuard([self, id = creator.id] {
            if (self)
                self->setUnfollowing(id, false);
        });
        const auto unfollowCreator = m_dependencies.unfollow;
        const CreatorFollowMutationResult result = co_await action.wait(unfollowCreator(creator));
        if (const std::shared_ptr<PagedCollection> shown = list.lock())
            shown->removeKey(QString::number(creator.id));
        // While the projection is pending the follower count is left out: a result with 12
        // followers publishes no number then, and 12 otherwise. The follow status is published
        // either way.
        if (m_dependencies.publish) {
            m_dependencies.publish(creator.id, action.identity().value_or(SessionIdentity {}),
                result.projectionPending ? std::nullopt : std::optional<qint64>(result.followerCount),
                result.isFollowing);
        }
    };
    // The key contains the creator id, for example "unfollow:42", so different creators are
    // separate actions.
    co_await runKeyedAction(QStringLiteral("unfollow:%1").arg(creator.id), std::move(body),
        [&failure](const ScreenActionFailure &failed) { failure = failed.error; });
    // The page shows the failure of an unfollow it asked for.
    if (failure)
        std::rethrow_exception(failure);
}

// ---- communities

QList<CommunitySummary> MineCommunitiesState::shownJoined() const
{
    // A community the user created may come back under both scopes. With created 3 and joined 3, 8
    // this shows just 8, while the stored joined list stays complete.
    QSet<qint64> mine;
    for (const CommunitySummary &community : created)
        mine.insert(community.id);
    QList<CommunitySummary> shown;
    for (const CommunitySummary &community : joined) {
        if (!mine.contains(community.id))
            shown.append(community);
    }
    return shown;
}

MineCommunitiesViewModel::MineCommunitiesViewModel(Fetch fetch, QObject *parent)
    : ScreenStateHolder<MineCommunitiesState>(MineCommunitiesState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_fetch(std::move(fetch))
{
}

MineCommunitiesViewModel::~MineCommunitiesViewModel()
{
    // A QPointer is not cleared until the QObject base is destroyed. Raising the generation makes
    // running loads count as outdated from this moment.
    ++m_generation;
    *m_alive = false;
}

void MineCommunitiesViewModel::update(const std::function<void(MineCommunitiesState &)> &change)
{
    // All changes of one call are published together, so listeners never see a half-applied
    // answer.
    MineCommunitiesState next = state();
    change(next);
    setState(std::move(next));
}

QList<CommunitySummary> MineCommunitiesViewModel::unique(const QList<CommunitySummary> &communities)
{
    QList<CommunitySummary> kept;
    mineCommunitiesAppend(kept, communities);
    return kept;
}

QCoro::Task<void> MineCommunitiesViewModel::reload()
{
    const QPointer<MineCommunitiesViewModel> self(this);
    // Makes any earlier reload() or loadMore() outdated; from here on their answers are ignored.
    const quint64 generation = ++m_generation;
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    // loadingMore is cleared here because an overtaken loadMore() no longer passes its own check
    // and would leave it set. The rows stay until the new ones arrive.
    update([](MineCommunitiesState &s) {
        s.loading = true;
        s.loadingMore = false;
        s.error = nullptr;
    });
    try {
        // The copy keeps the function alive through the awaits even if the view model is
        // destroyed.
        const auto fetch = m_fetch;
        // Both requests are started before either is awaited, so they run side by side. If one
        // fails, neither list is replaced.
        auto created = fetch(QStringLiteral("created"), std::nullopt);
        auto joined = fetch(QStringLiteral("joined"), std::nullopt);
        const CursorPage<CommunitySummary> createdPage = co_await std::move(created);
        const CursorPage<CommunitySummary> joinedPage = co_await std::move(joined);
        // Must come before any use of members, as the view model may be gone after the awaits.
        if (!current())
            co_return;
        update([&](MineCommunitiesState &s) {
            s.created = unique(createdPage.items);
            s.joined = unique(joinedPage.items);
            s.createdCursor = createdPage.nextCursor;
            s.joinedCursor = joinedPage.nextCursor;
            s.createdHasMore = mineCollectionsMore(createdPage.hasMore, createdPage.nextCursor);
            s.joinedHasMore = mineCollectionsMore(joinedPage.hasMore, joinedPage.nextCursor);
        });
    } catch (...) {
        // The old rows and cursors stay next to the error.
        if (current()) {
            const std::exception_ptr failure = std::current_exception();
            update([&](MineCommunitiesState &s) { s.error = failure; });
        }
    }
    // Reached after success and failure alike. An overtaken run leaves the flag alone, because it
    // now belongs to the newer reload.
    if (current())
        update([](MineCommunitiesState &s) { s.loading = false; });
}

QCoro::Task<void> MineCommunitiesViewModel::loadMore()
{
    const MineCommunitiesState &now = state();
    if (now.loading || now.loadingMore || !now.hasMore())
        co_return;
    // A reload started meanwhile owns the lists: this answer is dropped like an older reload's.
    const QPointer<MineCommunitiesViewModel> self(this);
    // Read without raising it: loading more must not overrule a reload, and the loadingMore check
    // above already keeps two of these from overlapping.
    const quint64 generation = m_generation;
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    // Copied out because update() below replaces the state that now refers to.
    const bool createdMore = now.createdHasMore;
    const bool joinedMore = now.joinedHasMore;
    const std::optional<QString> createdCursor = now.createdCursor;
    const std::optional<QString> joinedCursor = now.joinedCursor;
    update([](MineCommunitiesState &s) { s.loadingMore = true; });
    try {
        std::optional<QCoro::Task<CursorPage<CommunitySummary>>> created;
        std::optional<QCoro::Task<CursorPage<CommunitySummary>>> joined;
        const auto fetch = m_fetch;
        // A list that has ended is not asked again; a request without its cursor would start it
        // over. Its page stays empty, so appending it below adds nothing.
        if (createdMore)
            created.emplace(fetch(QStringLiteral("created"), createdCursor));
        if (joinedMore)
            joined.emplace(fetch(QStringLiteral("joined"), joinedCursor));
        CursorPage<CommunitySummary> createdPage;
        if (created)
            createdPage = co_await std::move(*created);
        CursorPage<CommunitySummary> joinedPage;
        if (joined)
            joinedPage = co_await std::move(*joined);
        if (!current())
            co_return;
        update([&](MineCommunitiesState &s) {
            mineCommunitiesAppend(s.created, createdPage.items);
            mineCommunitiesAppend(s.joined, joinedPage.items);
            // The cursor and flag change just for a list that was asked. Otherwise the empty page
            // would overwrite the values of the other one.
            if (createdMore) {
                s.createdCursor = createdPage.nextCursor;
                s.createdHasMore = mineCollectionsMore(createdPage.hasMore, createdPage.nextCursor);
            }
            if (joinedMore) {
                s.joinedCursor = joinedPage.nextCursor;
                s.joinedHasMore = mineCollectionsMore(joinedPage.hasMore, joinedPage.nextCursor);
            }
        });
    } catch (...) {
        // Nothing was appended and no cursor moved, even if one of the two requests succeeded, so
        // the next attempt asks for the same pages again.
        if (current())
            Q_EMIT loadMoreFailedNotice(kLoadMoreFailed);
    }
    if (current())
        update([](MineCommunitiesState &s) { s.loadingMore = false; });
}

void MineCommunitiesViewModel::scrolled(int remaining)
{
    // Scrolling may call this many times near the end; loadMore() returns at once while a load is
    // running or nothing is left. A distance equal to the limit does not trigger it yet.
    if (remaining < PagedCollection::kLoadMoreDistance)
        fireAndForget(loadMore(), mineCollectionsIgnore);
}
