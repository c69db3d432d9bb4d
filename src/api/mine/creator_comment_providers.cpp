/*
 * Defines the two providers that build the repositories for managed comments and managed posts
 * from the same three dependencies. Both are exposed under the same interface type, so code that
 * uses one can take the other, and only the provider chosen decides which content is handled.
 */
#include "api/mine/creator_comment_providers.h"

#include "api/client/network_client_providers.h"
#include "api/community/community_moderation_providers.h"
#include "api/mine/network_creator_comment_repository.h"
#include "api/mine/network_creator_post_repository.h"
#include "api/post/content_owner_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<CreatorCommentRepository>> creatorCommentRepositoryProvider(
    "creatorCommentRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CreatorCommentRepository> {
        // The dependencies are watched inside the builder, not captured once, so a rebuild picks
        // up their current instances.
        return std::make_shared<NetworkCreatorCommentRepository>(ref.watch(networkClientProvider),
            ref.watch(contentOwnerRepositoryProvider), ref.watch(communityModerationRepositoryProvider), true);
    });

const Provider<std::shared_ptr<CreatorCommentRepository>> creatorPostRepositoryProvider(
    "creatorPostRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CreatorCommentRepository> {
        return std::make_shared<NetworkCreatorPostRepository>(ref.watch(networkClientProvider),
            ref.watch(contentOwnerRepositoryProvider), ref.watch(communityModerationRepositoryProvider));
    });
