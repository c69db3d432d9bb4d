/*
 * Builds two auto-disposed provider families keyed by community id: one yields a community's
 * summary, the other the first page of its posts. Both register their change listeners before
 * sending the request, and a matching change invalidates the provider, so its body runs again. The
 * posts provider also shares a set of post ids with its removal listener, filled once the page has
 * arrived, so that removing a post from some other page does not reload this one.
 */
#include "viewmodels/community/community_providers.h"

#include "api/community/community_repository.h"
#include "api/community/community_repository_providers.h"
#include "api/community/community_summary.h"
#include "api/feed/feed_post.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "stores/community/community_content_change.h"
#include "stores/community/community_membership_change.h"

#include <QSet>

#include <memory>

namespace {

// A post published into the community, or its governance changing what it shows, changes the community: its value
// is read again.
void reloadOnCommunityUpdate(Ref &ref, qint64 communityId)
{
    // Changes carry their id as text, so the number is formatted once here: community 42 matches a
    // change whose id is "42".
    const QString id = QString::number(communityId);
    // The listener takes its own copy, because the reference passed in may be gone when a change
    // arrives.
    const Ref self = ref;
    listenToEntityChanges(ref, [self, id](const EntityChange &change) {
        const bool changed = change.is(CommunityMembershipChange::kCommunity, EntityChange::kUpdated)
            || CommunityContentChange::matches(change);
        if (changed && change.id == id && self.mounted())
            self.invalidateSelf();
    });
}

// A post of the page taken out (deleted, withdrawn or held) reads the page again.
void reloadOnPostRemoval(Ref &ref, const std::shared_ptr<QSet<QString>> &shown)
{
    const Ref self = ref;
    listenToEntityChanges(ref, [self, shown](const EntityChange &change) {
        if (change.is(EntityChange::kPost, EntityChange::kRemoved) && shown->contains(change.id) && self.mounted())
            self.invalidateSelf();
    });
}

} // namespace

const AsyncProviderFamily<CommunitySummary, qint64> communityDetailProvider
    = AsyncProviderFamily<CommunitySummary, qint64>::autoDispose(
        "communityDetailProvider", [](Ref ref, qint64 communityId) -> QCoro::Task<CommunitySummary> {
            reloadOnCommunityUpdate(ref, communityId);
            // A retry of a screen that could not read the community.
            StaleChange::reloadOn(ref, CommunityMembershipChange::kCommunity, QString::number(communityId));
            const std::shared_ptr<CommunityRepository> repository = ref.watch(communityRepositoryProvider);
            QCoro::Task<CommunitySummary> fetching = repository->fetchCommunity(communityId);
            co_return co_await std::move(fetching);
        });

const AsyncProviderFamily<CursorPage<FeedPost>, qint64> communityPostsProvider
    = AsyncProviderFamily<CursorPage<FeedPost>, qint64>::autoDispose(
        "communityPostsProvider", [](Ref ref, qint64 communityId) -> QCoro::Task<CursorPage<FeedPost>> {
            reloadOnCommunityUpdate(ref, communityId);
            // Held by shared pointer because the listener is registered before the ids are known
            // and may still use the set after this coroutine has ended.
            const auto shown = std::make_shared<QSet<QString>>();
            reloadOnPostRemoval(ref, shown);
            const std::shared_ptr<CommunityRepository> repository = ref.watch(communityRepositoryProvider);
            // No cursor is passed, which asks for the first page.
            QCoro::Task<CursorPage<FeedPost>> fetching
                = repository->fetchCommunityPosts(communityId, QStringLiteral("latest"), std::nullopt);
            CursorPage<FeedPost> page = co_await std::move(fetching);
            for (const FeedPost &post : page.items)
                shown->insert(QString::number(post.id));
            co_return page;
        });
