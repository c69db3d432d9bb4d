#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>

// What the signed-in user may do in a community.
struct CommunityViewer final {
    struct Changes final {
        std::optional<bool> isJoined {};
        std::optional<bool> canPost {};
        std::optional<bool> canLeave {};
    };

    bool isJoined = false;
    // "owner" marks the community's owner; no other value is tested.
    QString role = QStringLiteral("member");
    bool canPost = false;
    bool canComment = false;
    bool canManageContent = false;
    bool canLeave = false;

    [[nodiscard]] static CommunityViewer fromJson(const Json &json);
    [[nodiscard]] bool isOwner() const { return role == QLatin1String("owner"); }
    // Keeps the role, canComment and canManageContent.
    [[nodiscard]] CommunityViewer copyWith(const Changes &changes) const;
};

struct CommunityCreator final {
    qint64 id = 0;
    QString displayName = QStringLiteral("UP 主");

    [[nodiscard]] static CommunityCreator fromJson(const Json &json);
};

// A community as the whole client passes it around: a value, replaced whole when it changes. Decoded leniently.
struct CommunitySummary final {
    struct Changes final {
        std::optional<qint64> memberCount {};
        std::optional<CommunityViewer> viewer {};
    };

    qint64 id = 0;
    QString name = QStringLiteral("社区");
    QString description;
    QString coverUrl;
    qint64 memberCount = 0;
    qint64 postCount = 0;
    // The server's revision, sent back as "If-Match" when the cover changes.
    qint64 version = 0;
    CommunityCreator creator;
    CommunityViewer viewer;

    [[nodiscard]] static CommunitySummary fromJson(const Json &json);
    [[nodiscard]] CommunitySummary copyWith(const Changes &changes) const;
};
