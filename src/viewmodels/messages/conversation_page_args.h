#pragma once

#include "constants/routes/group_conversation_return_target.h"
#include "models/chat/created_group_conversation_receipt.h"
#include "models/im/im_conversation_key.h"

#include <QString>

#include <optional>

// What a conversation screen is opened with, from its route.
struct ConversationPageArgs final {
    ImConversationKey conversation;
    // Group pages only: the platform's chat group id, present only when 1 or more.
    std::optional<qint64> chatGroupId;
    std::optional<QString> title;
    std::optional<QString> avatarUrl;
    std::optional<GroupConversationReturnTarget> returnTarget;
    // Group pages only: given by the route right after this user created the group.
    std::optional<CreatedGroupConversationReceipt> createdGroupReceipt;

    [[nodiscard]] bool isGroup() const { return conversation.kind == ImConversationKind::Group; }
};
