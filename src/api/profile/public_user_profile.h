#pragma once

#include "api/feed/feed_post.h"
#include "models/common/cursor_page.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The viewer's relationship to a profile's user: "none", "self", "friend" or "shared_group" (others read as none).
struct PublicUserRelationship final {
    QString state = QStringLiteral("none");
    QString sourceLabel;

    [[nodiscard]] bool isFriend() const { return state == QStringLiteral("friend"); }
    [[nodiscard]] bool isSelf() const { return state == QStringLiteral("self"); }

    friend bool operator==(const PublicUserRelationship &, const PublicUserRelationship &) = default;
};

// Whether the viewer may start a one-to-one chat with the user, and with which chat user.
struct PublicUserDirectChat final {
    bool canStart = false;
    std::optional<QString> imUserId;

    friend bool operator==(const PublicUserDirectChat &, const PublicUserDirectChat &) = default;
};

// Another user's public profile. Lenient except that the data, "relationship", "direct_chat" and "recent_posts"
// must be objects (the shared object decoder's format error otherwise).
struct PublicUserProfile final {
    qint64 id = 0;
    QString nickname = QStringLiteral("CoBo 用户");
    QString bio;
    QString publicUserCode;
    QString avatarUrl;
    // Only for users who are creators.
    std::optional<qint64> creatorId;
    QStringList tags;
    qint64 postCount = 0;
    qint64 publicGroupCount = 0;
    PublicUserRelationship relationship;
    PublicUserDirectChat directChat;
    CursorPage<FeedPost> recentPosts;

    [[nodiscard]] static PublicUserProfile fromJson(const Json &data);
};
