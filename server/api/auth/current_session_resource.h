#pragma once

struct AuthServices;

// DELETE "/me/sessions/current": signs the calling session out; its tokens, the refresh token included, stop
// working at once. The user's other sessions stay.
class CurrentSessionResource final {
public:
    static void registerRoutes(AuthServices &services);
};
