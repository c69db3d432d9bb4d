/*
 * Binds the capture repository interface to its network implementation; the client is watched, not
 * read, so a replaced client also replaces the repository.
 */
#include "api/chat/group_capture_repository_providers.h"

#include "api/chat/network_group_capture_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<GroupCaptureRepository>> groupCaptureRepositoryProvider(
    "groupCaptureRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupCaptureRepository> {
        return std::make_shared<NetworkGroupCaptureRepository>(ref.watch(networkClientProvider));
    });
