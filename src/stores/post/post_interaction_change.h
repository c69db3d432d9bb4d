#pragma once

#include "api/feed/feed_post.h"
#include "providers/changes/entity_change.h"

#include <QString>

#include <optional>

class EntityChangeBus;

// A post's likes, bookmark and comment count as its detail screen last had them (after a read or one of its
// own actions), on the change bus: the post's id, and the post as the payload. A list that shows the post takes
// its counts and flags.
struct PostInteractionChange final {
    static inline const QString kInteractions = QStringLiteral("interactions");

    [[nodiscard]] static EntityChange of(const FeedPost &post);
    // The post a change carries; none for every other change.
    [[nodiscard]] static std::optional<FeedPost> postOf(const EntityChange &change);
    static void publish(EntityChangeBus &bus, const FeedPost &post);
};
