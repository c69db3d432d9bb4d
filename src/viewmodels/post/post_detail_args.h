#pragma once

#include <QtGlobal>

#include <optional>

// The configuration of one post detail screen.
struct PostDetailArgs final {
    qint64 postId = 0;
    // The comment to focus: only the routed page has one.
    std::optional<qint64> commentId;
    // The comments sheet over a list: no post body, media or action bar, and no view event.
    bool commentsOnly = false;
};
