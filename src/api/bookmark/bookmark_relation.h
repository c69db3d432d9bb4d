#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// One post's bookmark state: whether it is bookmarked and in which group (none: in no group).
struct BookmarkRelation final {
    QString postId;
    bool bookmarked = false;
    std::optional<QString> groupId;

    // Strict: "bookmarked" must be a JSON boolean.
    [[nodiscard]] static BookmarkRelation fromJson(const Json &json);

    friend bool operator==(const BookmarkRelation &, const BookmarkRelation &) = default;
};
