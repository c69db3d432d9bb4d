#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct FeedPost;

// One post of the home tab's new-creator list. `joinedLabel` is fixed when the post is decoded from the server.
struct HomePost final {
    qint64 id = 0;
    qint64 creatorId = 0;
    QString creatorName;
    QString joinedLabel;
    QString title;
    QString content;
    QString avatarUrl;
    QString coverUrl;
    bool verified = false;
    bool isFollowing = false;
    qint64 authorId = 0;
    QString postType = QStringLiteral("creator");
    // ISO-8601 in UTC with milliseconds and "Z", or none.
    std::optional<QString> publishedAt;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    bool isLiked = false;
    bool isBookmarked = false;

    // Never fails; `now` fixes the published label.
    [[nodiscard]] static HomePost fromServerJson(const Json &json, Instant now);
    // The app-wide post record, so the post joins in the shared like, bookmark and comment overlay. The
    // label and the verified mark are not carried over.
    [[nodiscard]] FeedPost interactionPost() const;
    // "刚刚发布", "N分钟前", "N小时前" or "N天前" for the time since `publishedAt`; an absent, unparsable or future
    // time is "刚刚发布".
    [[nodiscard]] static QString publishedLabel(const std::optional<QString> &publishedAt, Instant now);

    friend bool operator==(const HomePost &, const HomePost &) = default;
};
