#pragma once

#include "providers/provider.h"
#include "models/chat/chat_link_policy.h"

#include <memory>

class ChatLinkOpener;

// The link policy of this build's configuration.
extern const Provider<ChatLinkPolicy> chatLinkPolicyProvider;
// The one link opener of the container, over the system browser; tests override it with a recording launch.
extern const Provider<std::shared_ptr<ChatLinkOpener>> chatLinkOpenerProvider;
