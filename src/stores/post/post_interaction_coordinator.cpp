/*
 * Holds the latest known copies of posts and shares them through its state, where each publish
 * gives the post a new, higher revision. A list read notes the revision at its start, so
 * finishLoad can keep changes made meanwhile. While a like request runs, its post is marked
 * pending and neither refreshed nor finishLoad replaces it.
 */
#include "stores/post/post_interaction_coordinator.h"

#include "api/feed/feed_repository.h"
#include "utils/sets.h"

#include <exception>

PostInteractionCoordinator::PostInteractionCoordinator(std::shared_ptr<FeedRepository> repository,
    SessionIdentity identity, std::function<SessionIdentity()> currentIdentity)
    : m_repository(std::move(repository))
    , m_identity(std::move(identity))
    , m_currentIdentity(std::move(currentIdentity))
{
}

bool PostInteractionCoordinator::stillServes(const SessionIdentity &identity) const
{
    return !m_disposed && identity == m_identity && m_currentIdentity() == identity;
}

void PostInteractionCoordinator::publish(const FeedPost &post)
{
    PostInteractionState next = state();
    next.posts.insert(post.id, post);
    // One counter serves all posts: if it stood at 4, this post is stamped 5 and the others keep
    // their older stamps.
    next.revision += 1;
    next.postRevisions.insert(post.id, next.revision);
    setState(std::move(next));
}

void PostInteractionCoordinator::setPending(qint64 postId, bool pending)
{
    PostInteractionState next = state();
    Sets::mark(next.pendingLikes, postId, pending);
    setState(std::move(next));
}

QCoro::Task<void> PostInteractionCoordinator::toggleLike(FeedPost post)
{
    if (state().pendingLikes.contains(post.id))
        co_return;
    // The coordinator may be destroyed during the wait below, so what follows it goes through this
    // pointer and local copies, not through members.
    const QPointer<PostInteractionCoordinator> self(this);
    const SessionIdentity identity = m_currentIdentity();
    const FeedPost current = state().resolve(post);
    const std::shared_ptr<FeedRepository> repository = m_repository;
    setPending(post.id, true);
    std::exception_ptr failure;
    std::optional<FeedPost> answer;
    try {
        QCoro::Task<FeedPost> request = repository->setPostLiked(current, !current.isLiked);
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a change of session the answer is dropped, but a failure is still passed on below.
    if (self && self->stillServes(identity)) {
        if (answer) {
            // The post is resolved again because a bookmark or comment may have been published
            // during the wait; only the like fields come from the answer.
            self->publish(self->state().resolve(post).copyWith(
                { .likeCount = answer->likeCount, .isLiked = answer->isLiked }));
        }
        // Cleared after a failure too, or the post could not be liked again.
        self->setPending(post.id, false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void PostInteractionCoordinator::bookmarked(const FeedPost &post, bool isBookmarked)
{
    publish(state().resolve(post).copyWith({ .isBookmarked = isBookmarked }));
}

void PostInteractionCoordinator::commentCreated(const FeedPost &post)
{
    const FeedPost current = state().resolve(post);
    publish(current.copyWith({ .commentCount = current.commentCount + 1 }));
}

void PostInteractionCoordinator::refreshed(const FeedPost &post)
{
    if (state().pendingLikes.contains(post.id))
        return;
    publish(post);
}

PostInteractionCoordinator::LoadStart PostInteractionCoordinator::beginLoad() const
{
    return LoadStart { m_currentIdentity(), state().revision };
}

void PostInteractionCoordinator::finishLoad(const LoadStart &start, const QList<FeedPost> &posts)
{
    if (!stillServes(start.identity))
        return;
    for (const FeedPost &post : posts) {
        // Fetched anew in each round, because publish replaces the state.
        const PostInteractionState &now = state();
        if (!now.posts.contains(post.id) || now.pendingLikes.contains(post.id))
            continue;
        // A change published while the read ran is newer than the server's copy.
        if (now.postRevisions.value(post.id, 0) > start.revision)
            continue;
        // With a start revision of 7, a post stamped 7 or lower gets here and one stamped 8 was
        // skipped. Publishing raises the stamp, so a second copy of the same post in the list is
        // skipped as well.
        publish(post);
    }
}
