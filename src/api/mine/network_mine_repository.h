#pragma once

#include "api/mine/mine_profile.h"
#include "models/user/qn_user.h"
#include "utils/json.h"

// The own profile's REST side. The version 2 envelope decoder is shared by every reply that carries the profile.
class NetworkMineRepository final {
public:
    // The envelope object (already required to be one) as a MineProfile. Lenient throughout; throws JsonTypeError
    // only for a non-empty "region" lacking a text or a creator application's main interest of the wrong shape.
    [[nodiscard]] static MineProfile decodeV2Profile(const Json &envelope);
};

// The current-user record of a profile: identity, avatar, version, creator state, capabilities and providers.
[[nodiscard]] QNUser qnUserFromMineProfile(const MineProfile &profile);
