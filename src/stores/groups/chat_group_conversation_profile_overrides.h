#pragma once

#include "models/chat/chat_group_summary.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QString>

// The summary of a group the user has just created, by trimmed chat group id, so the conversation list can name
// and draw it before the user's group list knows it.
class ChatGroupConversationProfileOverrides final : public StateHolder<QHash<QString, ChatGroupSummary>> {
    Q_OBJECT

public:
    ChatGroupConversationProfileOverrides() = default;

    // Ignored for a blank chat group id or a group id below 1.
    void cache(const ChatGroupSummary &summary);
};
