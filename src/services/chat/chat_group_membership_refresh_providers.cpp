/*
 * Defines the providers for the membership coordinator and its store of refreshed summaries. Both
 * watch the session identity and discard its value, so the dependency alone ties each object to
 * one session.
 */
#include "services/chat/chat_group_membership_refresh_providers.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

const NotifierProvider<ChatGroupMembershipRefreshCoordinator> chatGroupMembershipRefreshProvider(
    "chatGroupMembershipRefreshProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        // The coordinator keeps a pointer to this container and reads its other dependencies
        // through it when needed.
        return std::make_shared<ChatGroupMembershipRefreshCoordinator>(ref.container());
    });

const NotifierProvider<ChatGroupMembershipProfileRefreshes> chatGroupMembershipProfileRefreshesProvider(
    "chatGroupMembershipProfileRefreshesProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<ChatGroupMembershipProfileRefreshes>();
    });
