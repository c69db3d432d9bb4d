#pragma once

#include <QtGlobal>

// The answer of a follow write from the home data. `projectionPending`: the server has not yet updated the
// follower figures, so `followerCount` may lag.
struct HomeFollowState final {
    qint64 creatorId = 0;
    bool isFollowing = false;
    qint64 followerCount = 0;
    bool changed = false;
    bool projectionPending = false;

    friend bool operator==(const HomeFollowState &, const HomeFollowState &) = default;
};
