/*
 * Holds the session identity and the connection flag until dispose() clears both and makes later
 * setter calls do nothing.
 */
#include "services/im/presence_scope.h"

void PresenceScope::setIdentity(SessionIdentity identity)
{
    if (!m_disposed)
        m_identity = std::move(identity);
}

void PresenceScope::setConnected(bool connected)
{
    if (!m_disposed)
        m_connected = connected;
}

void PresenceScope::dispose()
{
    m_disposed = true;
    m_identity.reset();
    m_connected = false;
}

bool PresenceScope::isCurrent(const SessionIdentity &seen) const
{
    // With no identity set the answer is false for every `seen`.
    return m_identity && *m_identity == seen;
}
