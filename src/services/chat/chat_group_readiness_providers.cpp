/*
 * Supplies the network readiness service through the provider container.
 */
#include "services/chat/chat_group_readiness_providers.h"

#include "api/chat/chat_group_repository_providers.h"
#include "providers/ref.h"
#include "services/chat/network_chat_group_readiness_service.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<ChatGroupReadinessService>> chatGroupReadinessServiceProvider(
    "chatGroupReadinessServiceProvider", [](Ref &ref) -> std::shared_ptr<ChatGroupReadinessService> {
        // Watching the repository rather than just reading it makes the service follow a replaced
        // one; the clock is fixed.
        return std::make_shared<NetworkChatGroupReadinessService>(
            ref.watch(chatGroupRepositoryProvider), Clock::system());
    });
