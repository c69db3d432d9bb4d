#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

// The author of a post or a comment.
struct FeedAuthor final {
    qint64 id = 0;
    // "display_name", else "nickname", else "已注销用户"; an empty "display_name" stays empty.
    QString displayName;
    QString avatarUrl;
    bool isDeletedUser = false;

    // Never fails: a non-object reads as an author with every default.
    [[nodiscard]] static FeedAuthor fromJson(const Json &json);

    friend bool operator==(const FeedAuthor &, const FeedAuthor &) = default;
};
