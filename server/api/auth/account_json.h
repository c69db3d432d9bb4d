#pragma once

#include "core/json.h"

struct Account;
struct ServerContext;

// The signed-in user's own records as the account answers carry them.
class AccountJson final {
public:
    // The current-user record of sign-in, token refresh and registration answers: "id" (text), "phone_masked",
    // "status", "nickname", "avatar_asset_id", "avatar_url", "profile_version", "creator", "creator_id",
    // "creator_status", "auth_providers", "capabilities".
    [[nodiscard]] static Json currentUser(const ServerContext &context, const Account &account);
    // {"can_enter_business","can_apply_creator","can_create_chat_group","restricted_capabilities"}.
    [[nodiscard]] static Json capabilities(const Account &account);
    // The creator identity of the user ({"id","status","level","display_name","intro","version", counts}), or
    // null for a user who is no creator.
    [[nodiscard]] static Json creator(const ServerContext &context, const Account &account);
    // The avatar asset id the user's avatar came from, or null for a sample-world picture.
    [[nodiscard]] static Json avatarAssetId(const Account &account);
};
