#pragma once

struct AuthServices;

// POST "/auth/password-resets": a new password for the account of a phone proven by a "password_reset" code.
// Every session of the account ends: whoever knew the old password is signed out.
class PasswordResetResource final {
public:
    static void registerRoutes(AuthServices &services);
};
