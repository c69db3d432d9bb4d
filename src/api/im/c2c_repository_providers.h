#pragma once

#include "providers/provider.h"

#include <memory>

class C2cConversationGuardRepository;
class C2cSendAuthorizationRepository;

// Both live for the process and are rebuilt only with the network client: they hold no account data.
extern const Provider<std::shared_ptr<C2cConversationGuardRepository>> c2cConversationGuardRepositoryProvider;
extern const Provider<std::shared_ptr<C2cSendAuthorizationRepository>> c2cSendAuthorizationRepositoryProvider;
