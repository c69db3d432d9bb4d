/*
 * Declares the repository that reaches the group capture endpoints through a shared NetworkClient:
 * one task reads a group's capture context, the other sends a capture event and takes a cancel
 * token.
 */
#pragma once

#include "api/chat/group_capture_repository.h"

#include <memory>

class NetworkClient;

// GET "/chat-groups/{id}/capture-context" and POST "/chat-groups/{id}/capture-events".
class NetworkGroupCaptureRepository final : public GroupCaptureRepository {
public:
    explicit NetworkGroupCaptureRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<GroupCaptureContext> fetchContext(qint64 chatGroupId) override;
    QCoro::Task<void> report(GroupCaptureEvent event, CancelTokenPtr cancelToken) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
