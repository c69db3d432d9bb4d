#pragma once

#include "api/mine/mine_profile.h"
#include "models/user/qn_user.h"

#include <QString>

#include <optional>

// What the mine tab draws: the shown profile or, until it arrives, the cached current user; the state of the
// profile's loading; and the community management entry.
struct MinePageState final {
    // Only one of the signed-in user: a profile or cached user of another account is never shown.
    std::optional<MineProfile> profile;
    std::optional<QNUser> cachedUser;
    // A load error while no profile is shown: its title, and whether it asks to sign in again.
    std::optional<QString> errorTitle;
    bool errorUnauthorized = false;
    // The cached user stands in for a profile that could not be loaded (never for an unauthorized one).
    bool showsSyncNotice = false;
    bool activeCreator = false;
    bool isRefreshing = false;
    std::optional<QString> refreshMessage;
    // The community management entry's value; none hides the entry.
    std::optional<QString> communityManagementValue;

    friend bool operator==(const MinePageState &, const MinePageState &) = default;
};
