/*
 * Defines the two reads behind a post's detail screen, the post itself and the first page of its
 * comments, as families keyed by post id. Building either one first registers for changes of that
 * post and then fetches; a matching change invalidates the provider, so the same read runs again.
 * The post passes through the interaction coordinator on its way, while the comments come straight
 * from the repository.
 */
#include "viewmodels/post/post_detail_providers.h"

#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/ref.h"
#include "stores/post/post_comments_change.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/post/post_interaction_providers.h"

#include <QStringList>

namespace {

// The value of a provider keyed by a post is read again when one of these changes of the post is published.
void reloadOnPostChange(Ref &ref, qint64 postId, QStringList changes)
{
    const QString id = QString::number(postId);
    // The listener stays registered after this call returns, so it holds its own copy of the ref.
    const Ref self = ref;
    listenToEntityChanges(ref, [self, id, changes = std::move(changes)](const EntityChange &change) {
        // Change ids are text, so post 42 matches "42"; a provider that is no longer mounted is
        // left alone.
        if (change.kind == EntityChange::kPost && change.id == id && changes.contains(change.what) && self.mounted())
            self.invalidateSelf();
    });
}

} // namespace

const AsyncProviderFamily<FeedPost, qint64> postDetailProvider = AsyncProviderFamily<FeedPost, qint64>::autoDispose(
    "postDetailProvider", [](Ref ref, qint64 postId) -> QCoro::Task<FeedPost> {
        (void)ref.watch(sessionIdentityProvider);
        // A post deleted, published again or with comments removed elsewhere is read again, so whoever shows it
        // learns of it.
        reloadOnPostChange(ref, postId,
            { EntityChange::kRemoved, EntityChange::kUpdated, PostCommentsChange::kCommentsChanged });
        const std::shared_ptr<FeedRepository> repository = ref.watch(feedRepositoryProvider);
        // Read rather than watched: a new interaction state must not fetch the post again.
        const std::shared_ptr<PostInteractionCoordinator> coordinator
            = ref.read(postInteractionCoordinatorProvider.notifier());
        std::function<QCoro::Task<FeedPost>()> fetch = [repository, postId] { return repository->fetchPost(postId); };
        // Tells the coordinator which posts the answer carries, here just the one fetched.
        std::function<QList<FeedPost>(const FeedPost &)> postsOf = [](const FeedPost &post) { return QList<FeedPost> {post}; };
        auto loading = coordinator->load<FeedPost>(std::move(fetch), std::move(postsOf));
        co_return co_await std::move(loading);
    });

const AsyncProviderFamily<CursorPage<CommentItem>, qint64> postCommentsProvider
    = AsyncProviderFamily<CursorPage<CommentItem>, qint64>::autoDispose(
        "postCommentsProvider", [](Ref ref, qint64 postId) -> QCoro::Task<CursorPage<CommentItem>> {
            // Removal is not in this list, so a deleted post reloads only postDetailProvider.
            reloadOnPostChange(ref, postId, { EntityChange::kUpdated, PostCommentsChange::kCommentsChanged });
            const std::shared_ptr<FeedRepository> repository = ref.watch(feedRepositoryProvider);
            auto loading = repository->fetchComments(postId, std::nullopt);
            co_return co_await std::move(loading);
        });
