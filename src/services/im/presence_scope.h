#pragma once

#include "platform/session/session_identity.h"

#include <optional>

// What every presence watch of the container checks against: the current session identity and whether
// the chat connection is connected. Fed by the scope's provider; once disposed it knows no identity and
// counts as not connected, so nothing deferred to the lane runs for it any more.
class PresenceScope final {
public:
    [[nodiscard]] const std::optional<SessionIdentity> &identity() const { return m_identity; }
    [[nodiscard]] bool isConnected() const { return m_connected; }

    void setIdentity(SessionIdentity identity);
    void setConnected(bool connected);
    void dispose();

    // The identity is still `seen`.
    [[nodiscard]] bool isCurrent(const SessionIdentity &seen) const;

private:
    std::optional<SessionIdentity> m_identity;
    bool m_connected = false;
    bool m_disposed = false;
};
