#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One face of a composite group avatar.
struct ChatGroupAvatarMember final {
    qint64 userId = 0;
    QString nickname = QStringLiteral("群成员");
    QString avatarUrl;

    [[nodiscard]] static ChatGroupAvatarMember fromJson(const Json &object);

    friend bool operator==(const ChatGroupAvatarMember &, const ChatGroupAvatarMember &) = default;
};

// A group as the group lists give it ("/me/chat-groups", recommendations, search). Summaries rebuilt from the
// local cache say "cached" and "unknown", which none of the getters accepts.
struct ChatGroupSummary final {
    static constexpr int kMaxAvatarMembers = 9;

    qint64 id = 0;
    QString name;
    QString status = QStringLiteral("active"); // the group's state
    qint64 memberCount = 0;
    QString myRole = QStringLiteral("member");
    QString myStatus = QStringLiteral("active"); // the viewer's membership
    QString avatarUrl;
    std::optional<QString> providerGroupId;
    QList<ChatGroupAvatarMember> avatarMembers;
    bool muteNotifications = false;
    std::optional<Instant> joinedAt;
    QString joinPolicy = QStringLiteral("open");
    qint64 memberLimit = 0; // 0: no known limit

    [[nodiscard]] static ChatGroupSummary fromJson(const Json &object);

    [[nodiscard]] bool isJoined() const;
    [[nodiscard]] bool isJoinApplicationPending() const;
    [[nodiscard]] bool canRequestJoin() const;

    friend bool operator==(const ChatGroupSummary &, const ChatGroupSummary &) = default;
};
