/*
 * Hands out a NetworkGroupMessageContextRepository under its interface type; watching
 * networkClientProvider, rather than reading it once, is what ties the repository to the current
 * client.
 */
#include "api/chat/group_message_context_repository_providers.h"

#include "api/chat/network_group_message_context_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<GroupMessageContextRepository>> groupMessageContextRepositoryProvider(
    "groupMessageContextRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupMessageContextRepository> {
        return std::make_shared<NetworkGroupMessageContextRepository>(ref.watch(networkClientProvider));
    });
