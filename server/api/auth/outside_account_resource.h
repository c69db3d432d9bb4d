#pragma once

struct AuthServices;

// Outside accounts (WeChat, Douyin, Apple) are not offered by this platform: binding a phone to a new outside
// account ("/auth/provider-phone-bindings") and binding one to the signed-in user ("/me/auth-providers") answer
// what a platform answers for a provider it has not configured.
class OutsideAccountResource final {
public:
    static void registerRoutes(AuthServices &services);
};
