#pragma once

#include "api/chat/chat_group_mention_repository.h"

#include <memory>

class NetworkClient;

// GET "/chat-groups/{id}/mention-candidates" with the trimmed keyword and cursor when not blank, and limit 20.
class NetworkChatGroupMentionRepository final : public ChatGroupMentionRepository {
public:
    explicit NetworkChatGroupMentionRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<CursorPage<ChatGroupMember>> fetchCandidates(qint64 chatGroupId, ChatGroupMentionQuery query) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
