#pragma once

#include "models/im/im_conversation_key.h"

#include <QString>

#include <optional>

// One chat a share link can be sent to: a one-to-one partner or a group, taken from the chats or the friends.
struct ChatShareRecipient final {
    ImConversationKey key;
    QString title;
    QString avatarUrl; // may be empty
    // The platform's chat group id; set only for groups that can be used now.
    std::optional<qint64> groupId;
    // The friend's user id, for recipients taken from the friend list.
    std::optional<qint64> friendUserId;
    // Further text the search matches (empty for chats).
    QString searchText;

    // A target id that is not blank; a group also needs its platform group id.
    [[nodiscard]] bool isValid() const;

    friend bool operator==(const ChatShareRecipient &, const ChatShareRecipient &) = default;
};
