#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"
#include "services/chat/chat_group_invitation_source.h"

// The create-group screen's managed groups (all pages) and creation limits; released with the screen.
extern const AsyncProvider<CreateChatGroupBootstrapData> createChatGroupBootstrapProvider;
// Whether the current user may start a group; follows the current user's record.
extern const Provider<bool> createChatGroupEligibilityProvider;
