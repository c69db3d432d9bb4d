#pragma once

#include "providers/provider.h"

#include <memory>

class ConversationPreferenceRepository;

// Rebuilt with the network client; nothing is cached in the repository.
extern const Provider<std::shared_ptr<ConversationPreferenceRepository>> conversationPreferenceRepositoryProvider;
