#pragma once

#include "models/im/im_conversation_key.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// What every desktop notification of this client carries as its launch argument and hands back when it is
// clicked: the session it belongs to and where it leads. Message notifications name their conversation,
// social ones the event's sequence and category (and the process that raised them); a payload without either
// is the friend-request notification.
struct DesktopNotificationPayload final {
    bool playSound = false;
    std::optional<QString> sequence;
    std::optional<QString> category;
    std::optional<ImConversationKey> conversation;
    QString userId;
    qint64 generation = 0;

    static inline const QString kSocialKind = QStringLiteral("social");
    static inline const QString kFriendRequestsKind = QStringLiteral("friend_requests");

    // "social", "friend_requests", "c2c" or "group".
    [[nodiscard]] QString kind() const;
    [[nodiscard]] bool isSocial() const { return sequence.has_value(); }

    // One JSON object, members in a fixed order: kind, sequence and process (social only), category (when
    // set), targetId (message only), userId, generation.
    [[nodiscard]] QString encode() const;
    // The payload of a launch argument of this format and of this process; none for anything else. Never throws.
    [[nodiscard]] static std::optional<DesktopNotificationPayload> tryParse(const std::optional<QString> &text);

    // Equal in everything but playSound.
    friend bool operator==(const DesktopNotificationPayload &a, const DesktopNotificationPayload &b)
    {
        return a.sequence == b.sequence && a.category == b.category && a.conversation == b.conversation
            && a.userId == b.userId && a.generation == b.generation;
    }
};

// This process's token (microseconds since the epoch when first asked), which ties social notifications to
// the run of the client that raised them.
[[nodiscard]] QString desktopProcessToken();

// A non-negative notification id below 2^31 for a text; the same text gives the same id within a run.
[[nodiscard]] int desktopNotificationId(const QString &text);
