#pragma once

#include "api/feed/content_topic.h"
#include "api/feed/feed_author.h"
#include "api/feed/feed_community.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// A post as every feed, card and detail screen shows it. Decoded leniently: a missing or odd value gives the
// field's default, so one bad field never hides a post. Only the counts and the viewer's like, bookmark and
// follow state change after decoding.
struct FeedPost final {
    // The values copyWith may change; a value left out keeps the post's own.
    struct Changes final {
        std::optional<qint64> likeCount = std::nullopt;
        std::optional<qint64> commentCount = std::nullopt;
        std::optional<bool> isLiked = std::nullopt;
        std::optional<bool> isBookmarked = std::nullopt;
        std::optional<bool> isFollowing = std::nullopt;
    };

    qint64 id = 0;
    QString postType = QStringLiteral("personal");
    FeedAuthor author;
    QString title;
    QString contentPreview;
    QString content;
    QString coverUrl;
    // Display addresses of the post's images, blanks dropped.
    QStringList assets;
    qint64 assetCount = 0;
    QList<ContentTopic> topics;
    std::optional<FeedCommunity> community;
    std::optional<qint64> creatorId;
    std::optional<QString> locationText;
    bool showLocation = false;
    std::optional<Instant> publishedAt;
    qint64 viewCount = 0;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    // The viewer's state: like and bookmark from "viewer", follow from the post's top level.
    bool isLiked = false;
    bool isBookmarked = false;
    bool isFollowing = false;

    // Never fails; a non-object reads as a post with every default.
    [[nodiscard]] static FeedPost fromJson(const Json &json);
    [[nodiscard]] FeedPost copyWith(const Changes &changes) const;

    friend bool operator==(const FeedPost &, const FeedPost &) = default;
};
