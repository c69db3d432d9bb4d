#pragma once

#include "platform/session/session_identity.h"
#include "providers/state_holder.h"
#include "stores/post/post_interaction_state.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class FeedRepository;

// Keeps one overlay of like, bookmark and comment changes per signed-in identity, so a change made anywhere shows
// in every list without a reload. Likes are never shown early: the post is marked pending while its one request
// runs, then the server's answer is published. A fresh server copy never overwrites a newer local change or a
// like in flight. A new identity gets a new coordinator (see postInteractionCoordinatorProvider).
class PostInteractionCoordinator final : public StateHolder<PostInteractionState> {
    Q_OBJECT

public:
    // currentIdentity answers the session identity of this moment; the coordinator serves `identity` only.
    PostInteractionCoordinator(std::shared_ptr<FeedRepository> repository, SessionIdentity identity,
        std::function<SessionIdentity()> currentIdentity);

    // Flips the like of the post as the user sees it; returns at once while a like of that post is in flight.
    // Fails with the repository's error after the pending mark is cleared; nothing is rolled back, as nothing was
    // shown early.
    [[nodiscard]] QCoro::Task<void> toggleLike(FeedPost post);
    // After a successful bookmark change.
    void bookmarked(const FeedPost &post, bool isBookmarked);
    // After a comment was created: the comment count goes up by one.
    void commentCreated(const FeedPost &post);
    // A freshly read copy; ignored while a like of the post is in flight.
    void refreshed(const FeedPost &post);

    // Runs fetch and returns its result unchanged; afterwards refreshes the overlay entries of the posts the result
    // holds, except posts never changed, posts with a like in flight and posts published while the read ran.
    template<class T>
    [[nodiscard]] QCoro::Task<T> load(
        std::function<QCoro::Task<T>()> fetch, std::function<QList<FeedPost>(const T &)> postsOf);

    // Drops every later answer; the provider calls it when this coordinator's build ends.
    void dispose() { m_disposed = true; }

private:
    struct LoadStart {
        SessionIdentity identity;
        qint64 revision = 0;
    };

    [[nodiscard]] bool stillServes(const SessionIdentity &identity) const;
    void publish(const FeedPost &post);
    void setPending(qint64 postId, bool pending);
    [[nodiscard]] LoadStart beginLoad() const;
    void finishLoad(const LoadStart &start, const QList<FeedPost> &posts);

    std::shared_ptr<FeedRepository> m_repository;
    SessionIdentity m_identity;
    std::function<SessionIdentity()> m_currentIdentity;
    bool m_disposed = false;
};

template<class T>
QCoro::Task<T> PostInteractionCoordinator::load(
    std::function<QCoro::Task<T>()> fetch, std::function<QList<FeedPost>(const T &)> postsOf)
{
    const QPointer<PostInteractionCoordinator> self(this);
    const LoadStart start = beginLoad();
    QCoro::Task<T> fetching = fetch();
    T result = co_await std::move(fetching);
    if (self)
        self->finishLoad(start, postsOf(result));
    co_return result;
}
