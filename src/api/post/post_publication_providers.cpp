/*
 * Provides the publication repository and the watermark policy read through it. The policy depends
 * on the session's user and generation, on the repository and on changes of the policy's kind.
 */
#include "api/post/post_publication_providers.h"

#include "api/client/network_client_providers.h"
#include "api/post/network_post_publication_repository.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "providers/selection.h"

#include <utility>

const Provider<std::shared_ptr<PostPublicationRepository>> postPublicationRepositoryProvider(
    "postPublicationRepositoryProvider", [](Ref &ref) -> std::shared_ptr<PostPublicationRepository> {
        return std::make_shared<NetworkPostPublicationRepository>(ref.watch(networkClientProvider));
    });

const AsyncProvider<PostWatermarkPolicy> postWatermarkPolicyProvider = AsyncProvider<PostWatermarkPolicy>::autoDispose(
    "postWatermarkPolicyProvider", [](Ref ref) -> QCoro::Task<PostWatermarkPolicy> {
        (void)ref.watch(select(sessionStoreProvider,
            [](const SessionState &state) { return std::make_pair(state.userId, state.generation); }));
        // The selection above compares only the user id and the generation, so other session
        // changes do not reload the policy.
        const std::shared_ptr<PostPublicationRepository> repository = ref.watch(postPublicationRepositoryProvider);
        StaleChange::reloadOn(ref, kPostWatermarkPolicyKind);
        // The dependencies are registered before this read, so they are in place by the time the
        // coroutine can suspend.
        auto reading = repository->readPolicy();
        PostWatermarkPolicy policy = co_await std::move(reading);
        co_return policy;
    });
