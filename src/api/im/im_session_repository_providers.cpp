/*
 * Provides the source of chat login tickets and retires it together with the session it was built
 * for.
 */
#include "api/im/im_session_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/im/network_im_session_repository.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ImSessionRepository>> imSessionRepositoryProvider(
    "imSessionRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ImSessionRepository> {
        (void)ref.watch(sessionIdentityProvider);
        auto repository = std::make_shared<NetworkImSessionRepository>(ref.watch(networkClientProvider));
        // The captured pointer keeps the old repository alive until its dispose() has run.
        ref.onDispose([repository]() { repository->dispose(); });
        return repository;
    });
