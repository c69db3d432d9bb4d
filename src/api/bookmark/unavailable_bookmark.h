#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// A bookmark whose post can no longer be shown; it may only leave its group or be removed.
struct UnavailableBookmark final {
    QString postId;
    std::optional<QString> groupId;

    // Strict: "unavailable" must be exactly true.
    [[nodiscard]] static UnavailableBookmark fromJson(const Json &json);

    friend bool operator==(const UnavailableBookmark &, const UnavailableBookmark &) = default;
};
