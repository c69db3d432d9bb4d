#pragma once

#include "core/json.h"

struct Account;
struct ServerContext;

// The answer of every request that starts a session (sign-in, registration, password setup): the tokens, the
// onboarding step and the current-user record, keys in the order the client keeps them.
class SessionAnswer final {
public:
    // Issues a new session for the account and answers {"authentication_status", "session_id", "access_token",
    // "refresh_token", "token_type", "access_expires_at", "refresh_expires_at", "next_step", "user"}.
    [[nodiscard]] static Json start(ServerContext &context, const Account &account, const QString &deviceId);
};
