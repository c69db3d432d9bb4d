#pragma once

#include "models/im/im_message.h"
#include "utils/instant.h"
#include "viewmodels/messages/conversation_message_action.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What the message menu can offer, one kind per entry.
enum class ConversationMessageActionKind {
    OpenLink,
    CopyLink,
    Copy,
    RetryText,
    RetryMedia,
    RemoveLocalText,
    RemoveLocalMedia,
    ReadMembers,
    Recall,
    Delete,
    Reply,
    SaveFile,
    SaveImage,
    Report,
    Pin,
    Unpin,
};

// The local media copy's draft, as far as the menu cares.
struct ConversationMediaDraftStatus final {
    bool failed = false;
    bool beingSent = false;
    bool sourceReleased = false;
};

// What the conversation screen knows when the menu opens, beside the message itself.
struct ConversationMessageActionContext final {
    bool offlineReadOnly = false;
    bool isGroup = false;
    bool sending = false; // a text or media send runs
    std::optional<QString> sendingTextId;
    std::optional<ConversationMediaDraftStatus> draft; // the draft of this message's id, when it is a local media copy
    QSet<QString> recallingIdentities;
    QSet<QString> deletingIdentities;
    QSet<QString> recalledIds;
    bool hasLink = false; // the press was on a web link of the text
    bool canPin = false;
    bool isCurrentPinned = false;
    Instant now;
};

// The entries, in menu order. A message that is not normal, or whose recall or delete runs, offers nothing;
// while offline only a non-empty text can be copied.
[[nodiscard]] QList<ConversationMessageActionKind> conversationMessageActionKinds(
    const ImMessage &message, const ConversationMessageActionContext &context);

// A service message of an ordinary kind, normal and not recalled on this page; never a local copy.
[[nodiscard]] bool conversationMessageCanDelete(const ImMessage &message, const QSet<QString> &recalledIds);
// Someone else's normal message of an ordinary kind with an id and a sender; in a group it needs a sequence.
[[nodiscard]] bool conversationMessageCanReport(const ImMessage &message, bool isGroup);

[[nodiscard]] QString conversationMessageActionLabel(ConversationMessageActionKind kind);
[[nodiscard]] ConversationMessageActionIcon conversationMessageActionIcon(ConversationMessageActionKind kind);
