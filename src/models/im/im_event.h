#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_failure_kind.h"
#include "models/im/im_message.h"
#include "utils/instant.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// What the chat client reports from the messaging service. ImEvent is a closed family: a consumer tests the
// alternative it cares about (std::get_if) and ignores the others.

struct ImConnectionFailed final {
    qint64 code = 0; // the SDK code
    ImFailureKind kind = ImFailureKind::Transient;
    friend bool operator==(const ImConnectionFailed &, const ImConnectionFailed &) = default;
};

// The chat user signature expired.
struct ImSessionExpired final {
    friend bool operator==(const ImSessionExpired &, const ImSessionExpired &) = default;
};

// The account signed in elsewhere.
struct ImSessionKickedOut final {
    friend bool operator==(const ImSessionKickedOut &, const ImSessionKickedOut &) = default;
};

// The conversation list must be loaded again.
struct ImConversationSyncRequested final {
    friend bool operator==(const ImConversationSyncRequested &, const ImConversationSyncRequested &) = default;
};

// The user quit or was removed from the group, or it was dismissed (`dissolved`).
struct ImGroupAccessEnded final {
    QString groupId; // trimmed IM group id
    bool dissolved = false;
    friend bool operator==(const ImGroupAccessEnded &, const ImGroupAccessEnded &) = default;
};

struct ImConversationsDeleted final {
    QList<ImConversationKey> keys; // never empty
    friend bool operator==(const ImConversationsDeleted &, const ImConversationsDeleted &) = default;
};

struct ImConversationUpdated final {
    QList<ImConversation> conversations; // never empty
    friend bool operator==(const ImConversationUpdated &, const ImConversationUpdated &) = default;
};

struct ImMessageRecalled final {
    QString messageId; // trimmed, not empty
    std::optional<ImConversationKey> conversationKey; // none when the client never saw the message
    std::optional<Instant> sentAt;
    friend bool operator==(const ImMessageRecalled &, const ImMessageRecalled &) = default;
};

// The one-to-one peer has read everything sent up to `readAt`.
struct ImC2cReadReceipt final {
    QString peerImUserId;
    Instant readAt;
    friend bool operator==(const ImC2cReadReceipt &, const ImC2cReadReceipt &) = default;
};

// The read and unread member counts of one group message.
struct ImGroupReadReceipt final {
    QString groupId;
    QString messageId;
    qint64 readCount = 0;
    qint64 unreadCount = 0;
    friend bool operator==(const ImGroupReadReceipt &, const ImGroupReadReceipt &) = default;
};

struct ImMessageReceived final {
    ImMessage message;
    friend bool operator==(const ImMessageReceived &, const ImMessageReceived &) = default;
};

// Administrators were granted or revoked, or the owner changed.
struct ImGroupGovernanceChanged final {
    QString groupId;
    friend bool operator==(const ImGroupGovernanceChanged &, const ImGroupGovernanceChanged &) = default;
};

using ImEvent = std::variant<ImConnectionFailed, ImSessionExpired, ImSessionKickedOut, ImConversationSyncRequested,
    ImGroupAccessEnded, ImConversationsDeleted, ImConversationUpdated, ImMessageRecalled, ImC2cReadReceipt,
    ImGroupReadReceipt, ImMessageReceived, ImGroupGovernanceChanged>;
