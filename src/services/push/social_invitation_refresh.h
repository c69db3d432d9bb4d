#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

// Raised by one whenever a social event asks the group invitation lists to reload; the group invitations page
// watches it. 0 for every new session identity.
class SocialInvitationRefresh final : public StateHolder<int> {
    Q_OBJECT

public:
    SocialInvitationRefresh() = default;

    void increment() { setState(state() + 1); }
};

extern const NotifierProvider<SocialInvitationRefresh> socialInvitationRefreshProvider;
