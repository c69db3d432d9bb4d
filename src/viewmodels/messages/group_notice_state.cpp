/*
 * Takes the session key from a session state, tells whether that key may load notices, and builds
 * the starting state with empty sections for it.
 */
#include "viewmodels/messages/group_notice_state.h"

#include "platform/session/session_state.h"

GroupNoticeSessionKey GroupNoticeSessionKey::of(const SessionState &state)
{
    return GroupNoticeSessionKey { SessionIdentity::of(state), state.isAuthenticated() };
}

bool GroupNoticeSessionKey::canLoad() const
{
    return authenticated && identity.hasAuthenticatedUser();
}

GroupNoticeState GroupNoticeState::empty(GroupNoticeSessionKey key)
{
    GroupNoticeState state;
    state.sessionKey = std::move(key);
    return state;
}
