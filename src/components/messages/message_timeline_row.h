#pragma once

#include "components/messages/message_timeline_input.h"

#include <QString>

#include <optional>

enum class MessageTimelineRowKind { TimeDivider, Message };

// One display row of the timeline: a time divider above a message, or the message with what the timeline
// resolved for it (run position, avatar, name, roles).
struct MessageTimelineRow final {
    MessageTimelineRowKind kind = MessageTimelineRowKind::Message;
    int messageIndex = -1; // into MessageTimelineInput::messages
    QString identity; // of the message; a divider carries its message's identity
    bool isRunStart = true;
    bool isRunEnd = true;
    bool isLast = false; // the newest message: extra space below it
    int bottomGap = 16;
    std::optional<QString> avatarUrl;
    std::optional<QString> displayName;
    std::optional<MessageSenderRole> role;
    std::optional<MessageSenderRole> replyRole;
    bool isRevoking = false;

    friend bool operator==(const MessageTimelineRow &, const MessageTimelineRow &) = default;
};

// What the timeline model keeps for a row beyond its record and message, to tell what changed: draft, receipts,
// playback, the quoted message.
struct MessageTimelineRowExtras final {
    QString draftLabel;
    int draftProgress = -1;
    bool draftUploading = false;
    QString draftPath;
    std::optional<ImGroupReadReceipt> groupReceipt;
    int c2cRead = 0;
    int voiceStatus = -1;
    qint64 voicePositionMs = 0;
    bool replyRecalled = false;
    bool replyLoaded = false;
    bool showNames = false;
    quint64 namesRevision = 0;
    friend bool operator==(const MessageTimelineRowExtras &, const MessageTimelineRowExtras &) = default;
};

// Strings and optional values only: lists of rows move their elements with memmove, so putting older rows in
// front of 10,000 costs one move of memory instead of one assignment per row.
Q_DECLARE_TYPEINFO(MessageTimelineRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MessageTimelineRowExtras, Q_RELOCATABLE_TYPE);
