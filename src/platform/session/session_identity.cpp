/*
 * Reduces the session state to a value that can be compared later.
 */
#include "platform/session/session_identity.h"

#include "platform/session/session_state.h"
#include "utils/text.h"

SessionIdentity SessionIdentity::of(const SessionState &state)
{
    SessionIdentity identity;
    identity.generation = state.generation;
    if (state.userId)
        identity.userId = Text::trim(*state.userId);
    return identity;
}

bool SessionIdentity::hasAuthenticatedUser() const
{
    return userId && !Text::isBlank(*userId);
}

bool SessionIdentity::isLoggedOut() const
{
    // Without a user, generation 0 is start-up and gives false, while generation 3 gives true.
    return !hasAuthenticatedUser() && generation > 0;
}
