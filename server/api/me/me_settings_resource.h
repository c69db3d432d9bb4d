#pragma once

struct ServerContext;

// The signed-in user's account settings beside the profile: who may see the posts ("/me/privacy-settings"), the
// contact-discovery choice with its acknowledged notice ("/me/contact-discovery-settings"), and the account's
// cancellation ("/me/account-cancellations"), which proves the password, ends every session and frees the phone
// number at once.
class MeSettingsResource final {
public:
    static constexpr int kNoticeVersion = 1;

    static void registerRoutes(ServerContext &context);
};
