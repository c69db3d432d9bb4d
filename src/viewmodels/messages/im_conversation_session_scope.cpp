/*
 * Derives the scope of list work from the session state; an absent user id becomes an empty
 * string, which run() treats as signed out.
 */
#include "viewmodels/messages/im_conversation_session_scope.h"

#include "platform/session/session_identity.h"
#include "platform/session/session_state.h"

ImConversationSessionScope ImConversationSessionScope::fromSession(const SessionState &state)
{
    const SessionIdentity identity = SessionIdentity::of(state);
    return ImConversationSessionScope { identity.userId.value_or(QString()), identity.generation };
}
