#pragma once

struct AuthServices;

// POST "/auth/sessions": sign-in by password, by SMS code and by an outside account, in the current-page form
// (under "/api/v1") and the consent-bearing form (under "/api/v2"). An SMS code proves a phone that is no
// account yet, which then sets a password through "/auth/password-setups" and becomes one.
class SignInResource final {
public:
    static void registerRoutes(AuthServices &services);
};
