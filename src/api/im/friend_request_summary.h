#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

// One friend request, seen from either side. status is "pending", "accepted", "rejected", "canceled" or "expired".
struct FriendRequestSummary final {
    qint64 id = 0;
    qint64 requesterUserId = 0;
    qint64 receiverUserId = 0;
    QString counterpartNickname;
    QString counterpartAvatarUrl;
    QString requestMessage;
    QString status;

    [[nodiscard]] static FriendRequestSummary fromJson(const Json &object);
    [[nodiscard]] bool isPending() const { return status == QLatin1String("pending"); }

    friend bool operator==(const FriendRequestSummary &, const FriendRequestSummary &) = default;
};
