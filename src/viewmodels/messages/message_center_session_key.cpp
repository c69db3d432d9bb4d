#include "viewmodels/messages/message_center_session_key.h"

#include "platform/session/session_state.h"
#include "utils/text.h"

MessageCenterSessionKey MessageCenterSessionKey::of(const SessionState &state)
{
    return MessageCenterSessionKey{state.userId, state.generation, state.isAuthenticated(), state.nextStep};
}

bool MessageCenterSessionKey::canLoad() const
{
    return isAuthenticated && userId && !Text::trim(*userId).isEmpty()
        && nextStep == QStringLiteral("entry_home");
}
