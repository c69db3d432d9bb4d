#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The signed-in user's settings of the one-to-one conversation with one friend.
struct FriendConversationPreference final {
    bool muteNotifications = false;
    bool pinned = false;
    qint64 version = 0;
    std::optional<QString> conversationRemark;

    // A remark that is neither text nor null throws JsonTypeError; "pinned_at" set also means pinned.
    [[nodiscard]] static FriendConversationPreference fromJson(const Json &object);

    friend bool operator==(const FriendConversationPreference &, const FriendConversationPreference &) = default;
};
