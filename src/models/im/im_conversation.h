#pragma once

#include "models/im/im_conversation_key.h"
#include "utils/instant.h"

#include <QList>
#include <QString>

#include <optional>

// One entry of the conversation list.
struct ImConversation final {
    ImConversationKey key;
    QString title; // the SDK's show name when not blank, else the target id
    qint64 unreadCount = 0;
    std::optional<QString> avatarUrl;
    std::optional<QString> lastMessageText; // none when there is no last message or it is hidden
    std::optional<Instant> updatedAt;
    std::optional<Instant> lastMessageAt;
    std::optional<Instant> sortAt;
    bool isPinned = false;
    bool hasUnreadMention = false;

    friend bool operator==(const ImConversation &, const ImConversation &) = default;
};

// The time the list sorts a conversation by: sortAt, else updatedAt, else the epoch.
[[nodiscard]] Instant imConversationSortTime(const ImConversation &conversation);
// Drops conversations without a target id; pinned first, then newest first by sortAt, else updatedAt, else
// the epoch.
[[nodiscard]] QList<ImConversation> sortImConversations(const QList<ImConversation> &conversations);
// An incoming entry replaces the existing one of the same key; the result is sorted.
[[nodiscard]] QList<ImConversation> mergeImConversations(
    const QList<ImConversation> &existing, const QList<ImConversation> &incoming);
// Without the conversations of `keys`, sorted.
[[nodiscard]] QList<ImConversation> removeImConversations(
    const QList<ImConversation> &conversations, const QList<ImConversationKey> &keys);
