/*
 * Binds four group repository interfaces to their network implementations. Each provider watches
 * the same network client and none depends on another, so one can be changed or overridden without
 * touching the rest. The lambdas name the interface as their return type, which turns the pointer
 * to the concrete class into the type callers see.
 */
#include "api/chat/group_companion_repository_providers.h"

#include "api/chat/network_chat_group_mention_repository.h"
#include "api/chat/network_group_discovery_repository.h"
#include "api/chat/network_group_read_receipt_repository.h"
#include "api/chat/network_group_send_authorization_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

// As in the providers below, watch is what ties the repository to the client: with a plain read it
// would keep using the old client after a replacement.
const Provider<std::shared_ptr<ChatGroupMentionRepository>> chatGroupMentionRepositoryProvider(
    "chatGroupMentionRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ChatGroupMentionRepository> {
        return std::make_shared<NetworkChatGroupMentionRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<GroupDiscoveryRepository>> groupDiscoveryRepositoryProvider(
    "groupDiscoveryRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupDiscoveryRepository> {
        return std::make_shared<NetworkGroupDiscoveryRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<GroupReadReceiptRepository>> groupReadReceiptRepositoryProvider(
    "groupReadReceiptRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupReadReceiptRepository> {
        return std::make_shared<NetworkGroupReadReceiptRepository>(ref.watch(networkClientProvider));
    });

const Provider<std::shared_ptr<GroupSendAuthorizationRepository>> groupSendAuthorizationRepositoryProvider(
    "groupSendAuthorizationRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupSendAuthorizationRepository> {
        return std::make_shared<NetworkGroupSendAuthorizationRepository>(ref.watch(networkClientProvider));
    });
