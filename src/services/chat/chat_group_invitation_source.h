#pragma once

#include "models/chat/chat_group_creation_policy.h"
#include "models/chat/chat_group_summary.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

class ChatGroupRepository;
struct ChatGroupCreationBootstrap;

// An active group the user owns or administers, still a member: a source of people to invite.
[[nodiscard]] bool isManagedActiveChatGroup(const ChatGroupSummary &summary);

// Every managed active group, from the bootstrap's first page and the pages after it, once each, highest id
// first. A repeated cursor ends the walk; the repository's failures reach the caller.
[[nodiscard]] QCoro::Task<QList<ChatGroupSummary>> collectManagedChatGroups(
    std::shared_ptr<ChatGroupRepository> repository, ChatGroupCreationBootstrap bootstrap);

// What the create-group screen starts from.
struct CreateChatGroupBootstrapData final {
    QList<ChatGroupSummary> managedGroups;
    ChatGroupCreationPolicy policy;

    friend bool operator==(const CreateChatGroupBootstrapData &, const CreateChatGroupBootstrapData &) = default;
};
