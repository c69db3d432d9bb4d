#pragma once

#include "utils/instant.h"

#include <QString>

#include <optional>

struct FeedPost;

// The texts the community page derives from its records, and the cover file's type and name.
class CommunityDetailLabels final {
public:
    CommunityDetailLabels() = delete;

    // "刚刚" under a minute (and for a time ahead of now); whole minutes, hours, days under a week; else "M月D日".
    [[nodiscard]] static QString relativeTime(Instant time, Instant now);
    // The publish time ("刚刚" without one), then " · " and the trimmed location when the post shows it.
    [[nodiscard]] static QString postMeta(const FeedPost &post, Instant now);
    // The reported type when it is JPEG, PNG or WebP, else the one the name's ending gives; none for others.
    [[nodiscard]] static std::optional<QString> coverMimeType(const QString &name, const QString &reported);
    // The trimmed name when it has a dot, else "community-cover." and the type's ending.
    [[nodiscard]] static QString coverFileName(const QString &name, const QString &mime);
};
