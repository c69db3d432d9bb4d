#pragma once

#include "viewmodels/discover/discover_view_state.h"

struct CreatorFollowEvent;

// A creator followed or unfollowed elsewhere, as the discover tabs show it: every post of the creator takes the
// new relation, and an unfollow takes the creator's posts out of the following feed, which then pages no further
// until it is read again.
class DiscoverFollowChange final {
public:
    [[nodiscard]] static DiscoverViewState appliedTo(DiscoverViewState state, const CreatorFollowEvent &event);
};
