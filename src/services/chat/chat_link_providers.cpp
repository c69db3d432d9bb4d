/*
 * Builds the link policy from the current app configuration and a shared link opener that keeps
 * its default launch.
 */
#include "services/chat/chat_link_providers.h"

#include "config/app_config.h"
#include "services/chat/chat_link_opener.h"

const Provider<ChatLinkPolicy> chatLinkPolicyProvider(
    "chatLinkPolicyProvider", [](Ref &) { return ChatLinkPolicy::fromConfig(AppConfig::current()); });

const Provider<std::shared_ptr<ChatLinkOpener>> chatLinkOpenerProvider(
    "chatLinkOpenerProvider", [](Ref &) { return std::make_shared<ChatLinkOpener>(); });
