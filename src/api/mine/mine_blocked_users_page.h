#pragma once

#include "utils/json.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One account the signed-in user has blocked.
struct MineBlockedUser final {
    QString blockedUserId;
    QString nickname;
    std::optional<QString> avatarUrl;

    friend bool operator==(const MineBlockedUser &, const MineBlockedUser &) = default;
};
Q_DECLARE_METATYPE(MineBlockedUser)

// One page of GET "/me/blocked_users", in server order.
struct MineBlockedUsersPage final {
    QList<MineBlockedUser> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    // The data object of the reply: items without "blocked_user_id" are dropped, a missing nickname reads
    // "CoBo 用户", "has_more" is true only as JSON true or the text true. Throws the object decoder's error.
    [[nodiscard]] static MineBlockedUsersPage fromJson(const Json &data);
};
