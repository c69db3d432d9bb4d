/*
 * Ties the counter's lifetime to the session identity: the watch is there to rebuild the provider
 * when the identity changes, and its value is not used.
 */
#include "services/push/social_invitation_refresh.h"

#include "platform/session/session_providers.h"
#include "providers/ref.h"

const NotifierProvider<SocialInvitationRefresh> socialInvitationRefreshProvider(
    "socialInvitationRefreshProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<SocialInvitationRefresh>();
    });
