#pragma once

struct AuthServices;

// POST "/auth/password-setups": the password of a phone an SMS sign-in proved, by the setup token that sign-in
// answered; the account is made and its session starts at "complete_profile".
class PasswordSetupResource final {
public:
    static void registerRoutes(AuthServices &services);
};
