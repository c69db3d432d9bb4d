#pragma once

struct AuthServices;

// PUT "/me/password": the signed-in user changes the password by giving the current one. Every session of the
// account ends, the calling one included: the client then signs out without asking the server again.
class MePasswordResource final {
public:
    static void registerRoutes(AuthServices &services);
};
