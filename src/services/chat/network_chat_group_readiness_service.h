#pragma once

#include "services/chat/chat_group_readiness_service.h"

class ChatGroupRepository;
class Clock;

// The readiness wait over the group repository's detail; the clock times the pauses.
class NetworkChatGroupReadinessService final : public ChatGroupReadinessService {
public:
    // The clock must outlive the service.
    NetworkChatGroupReadinessService(std::shared_ptr<ChatGroupRepository> repository, Clock &clock);

    QCoro::Task<ChatGroupReadinessResult> waitUntilReady(qint64 chatGroupId,
        CancelTokenPtr token, ChatGroupReadinessPollingPolicy policy) override;

private:
    std::shared_ptr<ChatGroupRepository> m_repository;
    Clock *m_clock;
};
