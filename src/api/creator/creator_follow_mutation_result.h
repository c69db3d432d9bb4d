#pragma once

#include "utils/json.h"

#include <QtGlobal>

// The answer of a follow or unfollow.
struct CreatorFollowMutationResult final {
    bool isFollowing = false;
    qint64 followerCount = 0;
    // Whether the request changed the relation.
    bool changed = false;
    // The server's follower count is not final yet: a caller publishing the server's count passes none then.
    bool projectionPending = false;

    [[nodiscard]] static CreatorFollowMutationResult fromJson(const Json &json);
};
