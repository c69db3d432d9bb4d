#pragma once

#include "platform/session/session_identity.h"

#include <QString>

#include <functional>

// The session a support read belongs to: the session identity, the environment, the API base URL and the channel
// ("prod" for both names here).
struct MembershipSupportSessionRecord final {
    SessionIdentity identity;
    QString environment;
    QString apiBaseUrl;
    QString channel;

    friend bool operator==(const MembershipSupportSessionRecord &, const MembershipSupportSessionRecord &) = default;
};

// Whether someone was signed in when the reader was made, the session record taken then and a reader of the
// current one. A result is applied only while both records are equal.
struct MembershipSupportReadScope final {
    bool signedIn = false;
    MembershipSupportSessionRecord sessionScope;
    std::function<MembershipSupportSessionRecord()> currentSessionScope;

    [[nodiscard]] bool holds() const { return currentSessionScope && currentSessionScope() == sessionScope; }
};
