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
