#pragma once

#include "api/home/home_content.h"

#include <QtGlobal>

#include <optional>

struct CreatorFollowEvent;

// A creator's follow relation rewritten into home content: featured creators take the flag and, when given, the
// count; new-creator posts of that creator take the flag. Everything else stays as it is.
struct HomeFollowChange final {
    qint64 creatorId = 0;
    bool following = false;
    std::optional<qint64> followerCount;

    [[nodiscard]] HomeContent appliedTo(HomeContent content) const;

    // The change an event makes to one content: the event's own count, else the content's featured creator moved
    // by one (unless it already shows the event's state), else no count.
    [[nodiscard]] static HomeFollowChange of(const CreatorFollowEvent &event, const HomeContent *content);
    // A count moved by one in the direction of `following`, kept within 0 and 2^31.
    [[nodiscard]] static qint64 moved(qint64 count, bool following);
};
