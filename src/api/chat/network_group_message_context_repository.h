/*
 * Declares the repository for a group's pinned messages and for IM user profiles; the pin calls
 * answer with a pin state, and the writes among them need the expected version and an idempotency
 * key.
 */
#pragma once

#include "api/chat/group_message_context_repository.h"

#include <memory>

class NetworkClient;

// GroupMessageContextRepository over "/chat-groups/{id}/message-pins" and "/im/user-profiles/resolve".
class NetworkGroupMessageContextRepository final : public GroupMessageContextRepository {
public:
    explicit NetworkGroupMessageContextRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<GroupMessagePinState> fetchPin(qint64 chatGroupId) override;
    QCoro::Task<GroupMessagePinState> pinMessage(GroupMessagePinRequest request) override;
    // Fails with std::invalid_argument when the trimmed pin id is empty, "." or ".."; the
    // exception comes out when the task is awaited.
    QCoro::Task<GroupMessagePinState> unpinMessage(
        qint64 chatGroupId, qint64 expectedPinVersion, QString idempotencyKey, QString pinId) override;
    QCoro::Task<GroupMessagePinState> unpinAll(
        qint64 chatGroupId, qint64 expectedPinVersion, QString idempotencyKey) override;
    QCoro::Task<GroupMessageProfilesResolution> resolveUserProfiles(
        qint64 chatGroupId, QStringList imUserIds, QString providerGroupId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
