#pragma once

struct AuthServices;

// POST "/auth/token/refresh": a new token pair for a refresh token. The same refresh token with the same
// "refresh_request_id" answers the same pair again (a client that lost the first answer retries safely); a
// spent, unknown or expired refresh token, or one of an ended session, is refused with 401 and 40102, upon which
// the client ends its session.
class TokenRefreshResource final {
public:
    static void registerRoutes(AuthServices &services);
};
