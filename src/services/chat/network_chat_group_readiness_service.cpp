#include "services/chat/network_chat_group_readiness_service.h"

#include "api/chat/chat_group_repository.h"
#include "async/cancellable_wait.h"
#include "async/cancelled_error.h"
#include "services/chat/chat_group_readiness_cancellation_token.h"
#include "utils/clock.h"
#include "utils/invalid_argument_error.h"

NetworkChatGroupReadinessService::NetworkChatGroupReadinessService(
    std::shared_ptr<ChatGroupRepository> repository, Clock &clock)
    : m_repository(std::move(repository))
    , m_clock(&clock)
{
}

QCoro::Task<ChatGroupReadinessResult> NetworkChatGroupReadinessService::waitUntilReady(qint64 chatGroupId,
    std::shared_ptr<ChatGroupReadinessCancellationToken> token, ChatGroupReadinessPollingPolicy policy)
{
    if (chatGroupId < 1)
        throw InvalidArgumentError(
            QStringLiteral("chatGroupId"), QString::number(chatGroupId), QStringLiteral("必须为正整数"));
    if (!token)
        token = std::make_shared<ChatGroupReadinessCancellationToken>();
    token->throwIfCancelled();
    // The frame keeps what it uses, so the service may go while a wait runs.
    const std::shared_ptr<ChatGroupRepository> repository = m_repository;
    Clock *clock = m_clock;
    ChatGroupReadinessResult result;
    std::chrono::milliseconds pause = policy.initialDelay;
    for (int attempt = 0; attempt < policy.maxAttempts; ++attempt) {
        if (attempt > 0)
            pause = attempt == 1 ? policy.interval * policy.backoffFactor : pause * policy.backoffFactor;
        token->throwIfCancelled();
        if (pause > std::chrono::milliseconds::zero()) {
            try {
                auto sleeping = cancellableWait(sleepFor(*clock, pause), token->signal());
                co_await std::move(sleeping);
            } catch (const CancelledError &) {
                throw ChatGroupReadinessCancelledException();
            }
            token->throwIfCancelled();
        }
        auto fetching = repository->fetchDetail(chatGroupId);
        result.detail = co_await std::move(fetching);
        token->throwIfCancelled();
        result.state = evaluateChatGroupReadiness(result.detail);
        if (result.state != ChatGroupReadinessState::syncing)
            co_return result;
    }
    result.state = ChatGroupReadinessState::timedOut;
    co_return result;
}
