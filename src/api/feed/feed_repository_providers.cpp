/*
 * Binds the FeedRepository interface to NetworkFeedRepository, built around the client watched
 * from networkClientProvider, so users depend on the interface alone.
 */
#include "api/feed/feed_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/feed/network_feed_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<FeedRepository>> feedRepositoryProvider(
    "feedRepositoryProvider", [](Ref &ref) -> std::shared_ptr<FeedRepository> {
        return std::make_shared<NetworkFeedRepository>(ref.watch(networkClientProvider));
    });
