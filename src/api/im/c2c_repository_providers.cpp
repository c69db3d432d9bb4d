/*
 * Binds the two one-to-one chat interfaces to their network implementations. Each factory watches
 * the network client, so a replaced client leads to new repositories.
 */
#include "api/im/c2c_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/im/network_c2c_conversation_guard_repository.h"
#include "api/im/network_c2c_send_authorization_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<C2cConversationGuardRepository>> c2cConversationGuardRepositoryProvider(
    "c2cConversationGuardRepositoryProvider", [](Ref &ref) -> std::shared_ptr<C2cConversationGuardRepository> {
        // The lambda's declared return type turns this pointer into one to the interface, so users
        // of the provider do not depend on the network class.
        return std::make_shared<NetworkC2cConversationGuardRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<C2cSendAuthorizationRepository>> c2cSendAuthorizationRepositoryProvider(
    "c2cSendAuthorizationRepositoryProvider", [](Ref &ref) -> std::shared_ptr<C2cSendAuthorizationRepository> {
        return std::make_shared<NetworkC2cSendAuthorizationRepository>(ref.watch(networkClientProvider));
    });
