#pragma once

#include "platform/session/session_identity.h"

#include <QtGlobal>

#include <optional>

// One completed follow or unfollow of a creator, as published app-wide.
struct CreatorFollowEvent final {
    // Follower counts stay within 0 and 2^31 when a list moves them by one.
    static constexpr qint64 kMaxFollowerCount = qint64(1) << 31;

    qint64 creatorId = 0;
    bool isFollowing = false;
    // None when the publisher has no final count (the server's projection is still pending).
    std::optional<qint64> followerCount;
    // The identity under which the change was made.
    SessionIdentity session;
    // The coordinator revision this event created; 1 for the first event of an identity.
    qint64 revision = 0;

    // The follower count an item shows after this event: the event's own count, else the item's count moved
    // by one unless the item already shows the event's following state.
    [[nodiscard]] qint64 followerCountFor(bool itemIsFollowing, qint64 itemFollowerCount) const;

    friend bool operator==(const CreatorFollowEvent &, const CreatorFollowEvent &) = default;
};
