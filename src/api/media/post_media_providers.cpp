/*
 * Wires the media repository, the clock and the loader together, so that a change of network
 * client or session leads to a new loader.
 */
#include "api/media/post_media_providers.h"

#include "api/client/network_client_providers.h"
#include "api/media/network_post_media_repository.h"
#include "api/media/post_media_loader.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<PostMediaRepository>> postMediaRepositoryProvider(
    "postMediaRepositoryProvider", [](Ref &ref) -> std::shared_ptr<PostMediaRepository> {
        return std::make_shared<NetworkPostMediaRepository>(ref.watch(networkClientProvider));
    });

const Provider<Clock *> postMediaClockProvider("postMediaClockProvider", [](Ref &) { return &Clock::system(); });

// The identity is watched only for its changes, so cached images and pending requests do not carry
// over to another session. Disposal is explicit because others may still share the old loader.
const Provider<std::shared_ptr<PostMediaLoader>> postMediaLoaderProvider(
    "postMediaLoaderProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        auto loader = std::make_shared<PostMediaLoader>(ref.watch(postMediaRepositoryProvider),
            *ref.watch(postMediaClockProvider));
        ref.onDispose([loader] { loader->dispose(); });
        return loader;
    });
