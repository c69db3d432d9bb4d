#pragma once

#include "api/feed/comment_item.h"
#include "utils/json.h"

#include <optional>

// Where one addressed comment sits: its root comment and the comment itself, when the server can show them.
struct CommentContext final {
    bool available = false;
    std::optional<CommentItem> rootComment;
    std::optional<CommentItem> targetComment;

    // The comments are read only while "available" holds; "reason" is not kept.
    [[nodiscard]] static CommentContext fromJson(const Json &json);

    friend bool operator==(const CommentContext &, const CommentContext &) = default;
};
