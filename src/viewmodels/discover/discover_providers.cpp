/*
 * Connects the discover tabs to the session, the repositories and changes made elsewhere in the
 * app. The view model is built from watched dependencies, then hooked to follow events and entity
 * changes, and given a publisher for its own joins and leaves. Interaction changes and follows are
 * patched into the existing tabs, while changes that can alter which items belong in a list
 * rebuild the view model. A flag shared by publisher and listener keeps a join made here from
 * triggering that rebuild.
 */
#include "viewmodels/discover/discover_providers.h"

#include "api/community/community_repository.h"
#include "api/community/community_repository_providers.h"
#include "api/community/community_summary.h"
#include "api/feed/feed_post.h"
#include "api/feed/feed_repository_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_state.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/community/community_content_change.h"
#include "stores/community/community_membership_change.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/post/post_interaction_change.h"
#include "stores/post/post_interaction_providers.h"

#include <QSet>

#include <memory>

const Provider<DiscoverSessionKey> discoverSessionKeyProvider("discoverSessionKeyProvider", [](Ref &ref) {
    return ref.watch(select(sessionStoreProvider,
        [](const SessionState &state) { return DiscoverSessionKey { state.generation, state.userId }; }));
});

const NotifierProvider<DiscoverViewModel> discoverViewModelProvider("discoverViewModelProvider", [](Ref &ref) {
    const Ref self = ref;
    auto viewModel = std::make_shared<DiscoverViewModel>(ref.watch(feedRepositoryProvider),
        ref.watch(communityRepositoryProvider),
        [self]() -> std::shared_ptr<PostInteractionCoordinator> {
            // Looked up at each call rather than at build time, and null once the provider is no
            // longer mounted.
            return self.mounted() ? self.read(postInteractionCoordinatorProvider.notifier()) : nullptr;
        },
        ref.watch(discoverSessionKeyProvider));
    // The callbacks below hold the view model weakly, so none of them keeps it alive after it has
    // been replaced.
    const std::weak_ptr<DiscoverViewModel> weak = viewModel;
    ref.onDispose([weak] {
        if (const auto built = weak.lock())
            built->dispose();
    });
    listenToCreatorFollowEvents(ref, [weak](const CreatorFollowEvent &event) {
        if (const auto built = weak.lock())
            built->creatorFollowChanged(event);
    });
    // A join or leave on the communities tab tells the rest of the app; the tab already shows it, so its own
    // change does not read the lists again.
    const auto publishing = std::make_shared<bool>(false);
    viewModel->setMembershipPublisher([self, publishing](qint64 communityId, bool isMember) {
        if (!self.mounted())
            return;
        struct Publishing final {
            bool &flag;
            ~Publishing() { flag = false; }
        };
        *publishing = true;
        // Clears the flag on leaving the scope, even if publishing throws. The flag therefore
        // covers only the changes delivered before publish returns.
        const Publishing mark { *publishing };
        CommunityMembershipChange::publish(*self.read(entityChangeBusProvider), communityId, isMember);
    });
    // A community joined or changed by its governance, a post published or deleted elsewhere: the tabs read their
    // lists again.
    listenToEntityChanges(ref, [weak, self, publishing](const EntityChange &change) {
        // Must come before the next test, which would match the same change and drop the loaded
        // tabs.
        if (*publishing && CommunityMembershipChange::matches(change))
            return;
        if (CommunityMembershipChange::matches(change) || CommunityContentChange::matches(change)
            || change.is(EntityChange::kPost, EntityChange::kRemoved)
            || change.is(EntityChange::kPost, EntityChange::kUpdated)) {
            if (self.mounted())
                self.invalidateSelf();
            return;
        }
        // Reached only by changes that need no new read; one that carries no post interaction
        // yields no post and is ignored.
        const std::optional<FeedPost> post = PostInteractionChange::postOf(change);
        if (const auto built = weak.lock(); built && post)
            built->postInteractionsChanged(*post);
    });
    return viewModel;
});
