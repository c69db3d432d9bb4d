/*
 * Declares the repository that turns a group's read receipts on or off and hands back the group
 * detail from the reply.
 */
#pragma once

#include "api/chat/group_read_receipt_repository.h"

#include <memory>

class NetworkClient;

// PUT "/chat-groups/{id}/read-receipts" with {"read_receipts_enabled"}.
class NetworkGroupReadReceiptRepository final : public GroupReadReceiptRepository {
public:
    explicit NetworkGroupReadReceiptRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<ChatGroupDetail> update(ChatGroupDetail detail, bool enabled) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
