#pragma once

#include "providers/notifier_provider.h"
#include "services/chat/chat_group_membership_profile_refreshes.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"

// Both start empty for every session identity and are invalidated by the sign-out.
extern const NotifierProvider<ChatGroupMembershipRefreshCoordinator> chatGroupMembershipRefreshProvider;
extern const NotifierProvider<ChatGroupMembershipProfileRefreshes> chatGroupMembershipProfileRefreshesProvider;
