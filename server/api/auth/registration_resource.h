#pragma once

struct AuthServices;

// POST "/api/v2/auth/registrations": a new account from a phone proven by a "sign_up" code, a password and
// the consent to the legal release; it starts at the onboarding step "complete_profile".
class RegistrationResource final {
public:
    static void registerRoutes(AuthServices &services);
};
