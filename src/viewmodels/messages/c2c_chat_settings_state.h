#pragma once

#include "api/im/friend_conversation_preference.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Where the chat settings of one friend were opened from: the peer's chat user id (the conversation id), the
// friend's user id and what the conversation showed of the friend.
struct C2cChatSettingsArgs final {
    QString peerImUserId;
    qint64 friendUserId = 0;
    std::optional<QString> title;
    std::optional<QString> avatarUrl;
};

// What the chat settings page of one friend draws.
struct C2cChatSettingsState final {
    // The last preference the server gave.
    std::optional<FriendConversationPreference> preference;
    // The failure of the last load.
    std::optional<QString> error;
    bool loading = true;
    // A save, a removal or a block runs: every control waits.
    bool busy = false;
    // The guard sync had completed when last checked.
    bool guardReady = false;
    bool clearing = false;

    // Derived from the stores the page follows.
    QString displayName;
    std::optional<QString> remark;
    bool syncReady = false;
    bool relationshipEnded = false;
    bool pinPending = false;
    bool notificationPending = false;

    friend bool operator==(const C2cChatSettingsState &, const C2cChatSettingsState &) = default;
};

// One field of the preference to save; the others stay as the server has them.
struct C2cPreferenceChange final {
    std::optional<bool> muteNotifications;
    std::optional<bool> pinned;
    std::optional<QString> conversationRemark;
};
