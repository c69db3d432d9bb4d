#pragma once

#include "providers/provider.h"

#include <memory>

class ChatMessageProfileResolver;

// The sender profile resolver of the current session identity: rebuilt when the identity or one of its three
// repositories changes; a replaced resolver marks itself disposed and answers none from then on.
extern const Provider<std::shared_ptr<ChatMessageProfileResolver>> chatMessageProfileResolverProvider;
