/*
 * Loads a creator's detail, posts and community posts into one view state and changes that state
 * for refresh, paging, follows and joining. build() starts a numbered load, runBuild() reads the
 * parts in order, and settleBuild() reports the end through m_buildDone, on which refresh() waits.
 * The load generation ties the parts together: code that resumes after a wait compares it before
 * it touches the page stores or the paged lists. Follow changes reach the state optimistically
 * from toggleFollow() or as events, and replaceValue() swaps the value without ending a running
 * load.
 */
#include "viewmodels/creator/creator_detail_view_model.h"

#include "api/community/community_repository.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_repository.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/post/post_interaction_coordinator.h"
#include "viewmodels/common/screen_action.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

QCoro::Task<CursorPage<FeedPost>> creatorPostsThrough(
    std::shared_ptr<PostInteractionCoordinator> interactions, std::function<QCoro::Task<CursorPage<FeedPost>>()> fetch)
{
    if (!interactions) {
        auto fetching = fetch();
        co_return co_await std::move(fetching);
    }
    // The second function tells the coordinator which posts a loaded page holds.
    auto loading = interactions->load<CursorPage<FeedPost>>(
        std::move(fetch), [](const CursorPage<FeedPost> &page) { return page.items; });
    co_return co_await std::move(loading);
}

using CreatorPostsFetch = std::function<QCoro::Task<CursorPage<FeedPost>>(std::optional<QString> cursor)>;

// One of the page's lists. A repeated post keeps its place and takes the content of its latest copy.
std::shared_ptr<PagedStore> creatorPostPages(
    std::shared_ptr<PostInteractionCoordinator> interactions, CreatorPostsFetch fetch)
{
    std::function<QCoro::Task<CursorPage<FeedPost>>(const PageRequest &)> load
        = [interactions, fetch](const PageRequest &request) {
              return creatorPostsThrough(interactions, [fetch, cursor = request.cursor] { return fetch(cursor); });
          };
    PagedStore::Options options;
    // The post id as text is the key by which the store recognises a repeated post.
    options.load
        = pagedLoader<FeedPost>(std::move(load), [](const FeedPost &post) { return QString::number(post.id); });
    options.repeats = PagedStore::Repeats::LatestContent;
    return std::make_shared<PagedStore>(std::move(options));
}

// The first page of a list: a failure fails the build that asked for it.
QCoro::Task<void> openCreatorFirstPage(std::shared_ptr<PagedStore> store)
{
    // The settled load reports a failed page through the store, so the outcome is read from there
    // after the wait.
    auto loading = store->reloadFirstPageSettled();
    co_await std::move(loading);
    if (!store->firstPageFailed())
        co_return;
    if (const std::exception_ptr failure = store->firstPageError())
        std::rethrow_exception(failure);
    // A failure without a stored error must still throw, or the build would take the empty list
    // for a successful read.
    throw CancelledError(QStringLiteral("the first page of a creator list failed"));
}

QList<FeedPost> creatorPostsOf(const PagedStore &store)
{
    QList<FeedPost> posts;
    posts.reserve(store.count());
    for (qsizetype row = 0; row < store.count(); ++row) {
        // Rows for which the store gives no post are skipped, so the result can be shorter than
        // the store's count.
        if (const FeedPost *post = pagedItem<FeedPost>(store, row))
            posts.append(*post);
    }
    return posts;
}

CreatorSummary creatorWithFollow(const CreatorSummary &summary, bool isFollowing, qint64 followerCount)
{
    CreatorSummary::Changes changes;
    changes.isFollowing = isFollowing;
    changes.followerCount = followerCount;
    return summary.copyWith(changes);
}

CreatorDetailViewState creatorStateWithSummary(const CreatorDetailViewState &state, const CreatorSummary &summary)
{
    CreatorDetail::Changes detail;
    detail.summary = summary;
    CreatorDetailViewState::Changes changes;
    changes.detail = state.detail.copyWith(detail);
    return state.copyWith(changes);
}

} // namespace

CreatorDetailViewModel::CreatorDetailViewModel(qint64 creatorId, Services services, QObject *parent)
    // A follow may be tapped again as soon as the last one ended.
    : ScreenStateHolder(ScreenActionSetup { services.currentSession, std::chrono::milliseconds(0), {} }, parent)
    , m_creatorId(creatorId)
    , m_services(std::move(services))
{
}

qint64 CreatorDetailViewModel::changedFollowerCount(const CreatorSummary &summary, bool isFollowing)
{
    // Counts a change of the flag, not a request: with 10 followers and not following, a follow
    // gives 11, but a follow on a summary already following stays at 11.
    if (isFollowing == summary.isFollowing)
        return summary.followerCount;
    const qint64 moved = summary.followerCount + (isFollowing ? 1 : -1);
    // Unfollowing at a count of 0 would give -1 and is held at 0; the upper bound is the largest
    // count a follow event may carry.
    return std::clamp<qint64>(moved, 0, CreatorFollowEvent::kMaxFollowerCount);
}

void CreatorDetailViewModel::build(Build build)
{
    // Raised before runBuild() starts, so an older build still waiting finds its number outdated
    // and leaves the page stores alone.
    const quint64 generation = ++m_loadGeneration;
    // A value of another account is never shown while the new one loads.
    const Previous previous = !m_hasBuilt || build.session == m_session ? Previous::Keep : Previous::Drop;
    m_hasBuilt = true;
    m_session = build.session;
    // Events from before this build are dropped; those that arrive while it reads are kept here
    // for runBuild() to apply at its end.
    m_pendingFollowEvent.reset();
    m_repository = build.repository;
    m_communityRepository = build.communityRepository;
    Completer<void> done;
    // Replaces the completer of the build before. Whoever waits on the older one is released when
    // that build settles, and awaitCurrentBuild() then moves on to this one.
    m_buildDone = done;
    auto running = runBuild(generation, std::move(build));
    fireAndForget(settleBuild(std::move(running), previous, std::move(done)));
}

QCoro::Task<void> CreatorDetailViewModel::settleBuild(
    QCoro::Task<CreatorDetailViewState> task, Previous previous, Completer<void> done)
{
    const QPointer<CreatorDetailViewModel> self(this);
    auto loading = load(std::move(task), previous);
    const bool applied = co_await std::move(loading);
    // Fails the completer only when this load's own error became the state. A load that was not
    // applied, or a holder already gone, completes normally, so waiters are not left hanging or
    // given an outdated error.
    if (self && applied && state().hasError())
        done.fail(state().error());
    else
        done.complete();
}

QCoro::Task<CreatorDetailViewState> CreatorDetailViewModel::runBuild(quint64 generation, Build build)
{
    const QPointer<CreatorDetailViewModel> self(this);
    // The check throws once the session has changed. It is repeated after the waits below so that
    // data read for one account does not end up in another's state.
    build.check();
    auto reading = build.detail();
    const CreatorDetail detail = co_await std::move(reading);
    build.check();

    const std::shared_ptr<PostInteractionCoordinator> interactions
        = m_services.interactions ? m_services.interactions() : nullptr;
    const qint64 creatorId = m_creatorId;
    // The loaders capture the repository and id instead of this, because a page store can outlive
    // the holder while a load is waiting.
    const std::shared_ptr<CreatorRepository> repository = build.repository;
    const std::shared_ptr<PagedStore> posts
        = creatorPostPages(interactions, [repository, creatorId](std::optional<QString> cursor) {
              // The first page has no cursor and is asked for with an empty string.
              return repository->fetchCreatorPosts(creatorId, cursor.value_or(QString()));
          });
    auto postsLoad = openCreatorFirstPage(posts);
    co_await std::move(postsLoad);
    build.check();

    std::shared_ptr<PagedStore> communityPosts;
    // Without a community the store stays null, the community list stays empty, and loadMore()
    // returns early for that list.
    if (const std::optional<qint64> communityId = creatorCommunityId(detail)) {
        const std::shared_ptr<CommunityRepository> communities = build.communityRepository;
        const qint64 id = *communityId;
        communityPosts = creatorPostPages(interactions, [communities, id](std::optional<QString> cursor) {
            return communities->fetchCommunityPosts(id, QStringLiteral("latest"), std::move(cursor));
        });
        // A failed first community page fails the whole build, even though the detail and posts
        // were read.
        auto communityLoad = openCreatorFirstPage(communityPosts);
        co_await std::move(communityLoad);
        build.check();
    }

    CreatorDetailViewState value;
    value.detail = detail;
    value.posts = creatorPostsOf(*posts);
    value.nextPostsCursor = posts->nextCursor();
    value.hasMorePosts = value.nextPostsCursor.has_value();
    if (communityPosts) {
        value.communityPosts = creatorPostsOf(*communityPosts);
        value.nextCommunityPostsCursor = communityPosts->nextCursor();
        value.hasMoreCommunityPosts = value.nextCommunityPostsCursor.has_value();
    }
    // Only the newest build applies the pending event and hands over its stores. An older one
    // still returns its value but changes no member.
    if (self && generation == m_loadGeneration) {
        // An event that arrived while this build read wins over the server's older copy.
        if (m_pendingFollowEvent)
            value = withFollowEvent(std::move(value), *m_pendingFollowEvent);
        // Stored at the very end, so a build that fails earlier leaves the last good stores in
        // place and paging can go on from them.
        m_postPages = posts;
        m_communityPages = communityPosts;
    }
    co_return value;
}

CreatorDetailViewState CreatorDetailViewModel::withFollowEvent(
    CreatorDetailViewState value, const CreatorFollowEvent &event) const
{
    const CreatorSummary &summary = value.detail.summary;
    // The event's own count wins. Without one it is derived from the flag: 10 followers and a new
    // follow give 11, and applying the same event again keeps 11 because the flag no longer
    // changes.
    const qint64 count = event.followerCount.value_or(changedFollowerCount(summary, event.isFollowing));
    return creatorStateWithSummary(value, creatorWithFollow(summary, event.isFollowing, count));
}

void CreatorDetailViewModel::followEventArrived(const CreatorFollowEvent &event)
{
    // Events of another session or creator must not alter this state.
    if (event.session != m_session || event.creatorId != m_creatorId)
        return;
    // Kept even when the shown value is updated below, since a running build would otherwise
    // replace that value with the count and flag it read earlier.
    m_pendingFollowEvent = event;
    if (const std::optional<CreatorDetailViewState> &value = state().maybeValue())
        replaceValue(withFollowEvent(*value, event));
}

void CreatorDetailViewModel::replaceValue(CreatorDetailViewState value)
{
    // Puts in a new value but keeps the loading or error condition around it. Setting plain data
    // during a load would make isLoading() false, and refresh() and loadMore() would no longer
    // hold back.
    const AsyncValue<CreatorDetailViewState> current = state();
    const auto data = AsyncValue<CreatorDetailViewState>::data(std::move(value));
    if (current.isLoading())
        setState(AsyncValue<CreatorDetailViewState>::loading(data));
    else if (current.hasError())
        setState(
            AsyncValue<CreatorDetailViewState>::error(current.error(), current.errorMessage()).copyWithPrevious(data));
    else
        setState(data);
}

QCoro::Task<void> CreatorDetailViewModel::awaitCurrentBuild()
{
    const QPointer<CreatorDetailViewModel> self(this);
    for (;;) {
        // The number is read together with the future. If build 4 starts while this waits for
        // build 3, the numbers differ after the wait and the loop waits for build 4 too. A failed
        // build throws from the wait and ends the loop.
        const quint64 generation = m_loadGeneration;
        auto waiting = m_buildDone.future();
        co_await std::move(waiting);
        // A build superseded meanwhile hands over to the newer one.
        if (!self || generation == m_loadGeneration)
            co_return;
    }
}

QCoro::Task<void> CreatorDetailViewModel::refresh()
{
    // A load already running is not restarted, and the caller does not wait for it.
    if (state().isLoading())
        co_return;
    // Copied before the reload, which may change the state, so a failed refresh can bring it back.
    const std::optional<CreatorDetailViewState> remembered = state().maybeValue();
    auto running = runKeyedAction(
        kRefreshKey,
        [this](ScreenAction &action) -> QCoro::Task<void> {
            // The reload has to start the new build before the wait below, because
            // awaitCurrentBuild() takes the completer m_buildDone holds at that moment.
            if (m_services.reload)
                m_services.reload();
            co_await action.wait(awaitCurrentBuild());
        },
        // Reached only while the holder lives and the account is the one the refresh began in.
        [this, remembered](const ScreenActionFailure &failure) {
            if (remembered) {
                // A page load overtaken by the new build returns without clearing its flag, so a
                // restored value could otherwise show loading forever.
                CreatorDetailViewState::Changes idle;
                idle.loadingMorePosts = false;
                idle.loadingMoreCommunityPosts = false;
                setState(AsyncValue<CreatorDetailViewState>::data(remembered->copyWith(idle)));
            }
            // The content is back on screen, but the caller still learns that the refresh failed.
            // With nothing remembered, the error state stays as it is.
            std::rethrow_exception(failure.error);
        });
    (void)co_await std::move(running);
}

QCoro::Task<void> CreatorDetailViewModel::loadMorePosts()
{
    return loadMore(List::posts);
}

QCoro::Task<void> CreatorDetailViewModel::loadMoreCommunityPosts()
{
    return loadMore(List::community);
}

QCoro::Task<void> CreatorDetailViewModel::loadMore(List list)
{
    const bool posts = list == List::posts;
    const std::optional<CreatorDetailViewState> &current = state().maybeValue();
    // Paging waits for a running build, which will replace both lists and their stores.
    if (isRefreshing() || state().isLoading() || !current)
        co_return;
    // Copied because current refers into the state, which the action replaces.
    const CreatorDetailViewState before = *current;
    const bool more = posts ? before.hasMorePosts : before.hasMoreCommunityPosts;
    const std::optional<QString> cursor = posts ? before.nextPostsCursor : before.nextCommunityPostsCursor;
    // Held for the wait: a newer build replaces the member, not the pages this call opens.
    const std::shared_ptr<PagedStore> store = posts ? m_postPages : m_communityPages;
    if (!more || !cursor || !store || (!posts && !creatorCommunityId(before.detail)))
        co_return;

    // Each list has its own key, so posts and community posts can page at the same time. The
    // generation is captured here to recognise a newer build after the wait.
    auto running = runKeyedAction(posts ? QStringLiteral("more-posts") : QStringLiteral("more-community-posts"),
        [this, posts, before, store, generation = m_loadGeneration](ScreenAction &action) -> QCoro::Task<void> {
            CreatorDetailViewState::Changes starting;
            (posts ? starting.loadingMorePosts : starting.loadingMoreCommunityPosts) = true;
            (posts ? starting.postsLoadError : starting.communityLoadError) = false;
            setState(AsyncValue<CreatorDetailViewState>::data(before.copyWith(starting)));

            // After a failure the same page is asked for again.
            auto settling = store->lastPageFailed() ? store->retryMoreSettled() : store->moreSettled();
            co_await action.wait(std::move(settling));
            // The pages of an older build are not the ones shown.
            if (generation != m_loadGeneration)
                co_return;
            // Read again after the wait, so that a follow change or a page of the other list that
            // arrived meanwhile is not undone by the older copy.
            const CreatorDetailViewState base = state().maybeValue().value_or(before);
            CreatorDetailViewState::Changes finished;
            (posts ? finished.loadingMorePosts : finished.loadingMoreCommunityPosts) = false;
            // On a failure the posts, cursor and has-more flag stay as they were, so the list
            // remains and the next call can retry the page.
            if (store->lastPageFailed()) {
                (posts ? finished.postsLoadError : finished.communityLoadError) = true;
            } else {
                // A page without a further cursor keeps the old one: has-more alone stops the list.
                const std::optional<QString> next = store->nextCursor();
                (posts ? finished.posts : finished.communityPosts) = creatorPostsOf(*store);
                (posts ? finished.nextPostsCursor : finished.nextCommunityPostsCursor) = next;
                (posts ? finished.hasMorePosts : finished.hasMoreCommunityPosts) = next.has_value();
            }
            replaceValue(base.copyWith(finished));
        });
    (void)co_await std::move(running);
}

QCoro::Task<void> CreatorDetailViewModel::toggleFollow()
{
    // Without a loaded value there is no summary to follow from.
    if (!state().maybeValue())
        co_return;
    auto running = runAction(
        [this](ScreenAction &action) -> QCoro::Task<void> {
            const CreatorDetailViewState before = *state().maybeValue();
            const SessionIdentity session = m_session;
            // The summary from before the tap is what the request is given, what a rollback
            // restores, and the base of the final count.
            const CreatorSummary summary = before.detail.summary;
            const bool target = !summary.isFollowing;
            const CreatorSummary optimistic = creatorWithFollow(summary, target, changedFollowerCount(summary, target));
            CreatorDetailViewState::Changes submitting;
            submitting.followSubmitting = true;
            // Shows the result before the server answers: 10 followers become 11 at once, with the
            // follow marked as submitting.
            replaceValue(creatorStateWithSummary(before, optimistic).copyWith(submitting));

            const std::shared_ptr<CreatorRepository> repository = m_repository;
            std::optional<CreatorFollowMutationResult> result;
            try {
                result = co_await action.wait(repository->setFollowing(summary, target));
            } catch (const ScreenActionAbandoned &) {
                // An abandoned action is passed on before the general handler, so it rolls nothing
                // back.
                throw;
            } catch (...) {
                // A failure of another account's follow leaves that account's build alone.
                if (action.current()) {
                    CreatorDetailViewState::Changes rolledBack;
                    rolledBack.followSubmitting = false;
                    // Only the summary and the submitting flag go back; posts paged in during the
                    // request stay.
                    replaceValue(
                        creatorStateWithSummary(state().maybeValue().value_or(before), summary).copyWith(rolledBack));
                }
                throw;
            }
            // The flag is the server's. The count moves only if the server changed something:
            // after a tap at 10 followers it is 11 when changed, but 10 again when the follow
            // already stood.
            const CreatorSummary final = creatorWithFollow(
                summary, result->isFollowing, result->changed ? optimistic.followerCount : summary.followerCount);
            CreatorDetailViewState::Changes done;
            done.followSubmitting = false;
            replaceValue(creatorStateWithSummary(state().maybeValue().value_or(before), final).copyWith(done));
            // Published after the own state is final, under the session the tap began in, so that
            // a later account does not take the event for its own.
            if (const std::shared_ptr<CreatorFollowCoordinator> follows
                = m_services.follows ? m_services.follows() : nullptr)
                follows->publish(m_creatorId, session, final.followerCount, final.isFollowing);
        },
        [](const ScreenActionFailure &failure) { std::rethrow_exception(failure.error); });
    (void)co_await std::move(running);
}

QCoro::Task<EntryCommunity> CreatorDetailViewModel::enterCommunity()
{
    // The holder may be gone when the answer arrives. The caller still gets the community, but no
    // membership is announced and nothing reloads.
    const QPointer<CreatorDetailViewModel> self(this);
    const std::shared_ptr<CreatorRepository> repository = m_repository;
    auto entering = repository->enterEntryCommunity(m_creatorId);
    const EntryCommunity community = co_await std::move(entering);
    if (self) {
        if (m_services.joined)
            m_services.joined(community);
        // Starts the reload without waiting for it, so the caller can open the community while the
        // page is still loading. A failed entry throws before this point and leaves the state
        // unchanged.
        if (m_services.reload)
            m_services.reload();
    }
    co_return community;
}
