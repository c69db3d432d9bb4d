#pragma once

#include "api/feed/feed_post.h"

#include <optional>

// What the post half of the detail screen shows: the state of the post's load and the post as displayed (the
// screen's own copy or the loaded one, with the app-wide like, bookmark and comment overlay laid over it).
struct PostDetailSnapshot final {
    enum class Status { loading, failed, loaded };

    Status status = Status::loading;
    // The load failed with HTTP 404: the viewer's moderation case of the post may explain it.
    bool notFound = false;
    std::optional<FeedPost> post;
    bool ownPost = false;
    bool canReport = false;
    // Like and bookmark share one busy flag, so neither starts while the other runs.
    bool postActionBusy = false;
    // The like control is waiting: a like or bookmark request of this screen, or a like from anywhere.
    bool likePending = false;
    bool followBusy = false;
    bool deletingPost = false;
    bool openingBookmarkGroups = false;
};
