/*
 * Binds the conversation preference interface to its network implementation; the factory watches
 * the network client, so the repository always works with the current one.
 */
#include "api/im/conversation_preference_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/im/network_conversation_preference_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ConversationPreferenceRepository>> conversationPreferenceRepositoryProvider(
    "conversationPreferenceRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ConversationPreferenceRepository> {
        return std::make_shared<NetworkConversationPreferenceRepository>(ref.watch(networkClientProvider));
    });
