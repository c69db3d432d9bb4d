#pragma once

struct AuthServices;

// POST "/auth/sms-codes": sends a six-digit code for a scene ("sign_in", "sign_up", "password_reset",
// "provider_phone_binding"); the platform's gateway is its standard output. One code a minute per phone.
class SmsCodeResource final {
public:
    static void registerRoutes(AuthServices &services);
};
