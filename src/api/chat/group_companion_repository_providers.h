#pragma once

#include "providers/provider.h"

#include <memory>

class ChatGroupMentionRepository;
class GroupDiscoveryRepository;
class GroupReadReceiptRepository;
class GroupSendAuthorizationRepository;

// The small group clients beside ChatGroupRepository; each is rebuilt with the network client and holds no
// account data.
extern const Provider<std::shared_ptr<ChatGroupMentionRepository>> chatGroupMentionRepositoryProvider;
extern const Provider<std::shared_ptr<GroupDiscoveryRepository>> groupDiscoveryRepositoryProvider;
extern const Provider<std::shared_ptr<GroupReadReceiptRepository>> groupReadReceiptRepositoryProvider;
extern const Provider<std::shared_ptr<GroupSendAuthorizationRepository>> groupSendAuthorizationRepositoryProvider;
