/*
 * Polls a group's detail until its state is something other than syncing, the attempts run out or
 * the token is cancelled. Running out is a normal result, while cancellation and a failed fetch
 * leave as exceptions; a failed fetch is not retried.
 */
#include "services/chat/network_chat_group_readiness_service.h"

#include "api/chat/chat_group_repository.h"
#include "async/cancel_token.h"
#include "async/cancellable_wait.h"
#include "utils/client_error.h"
#include "utils/clock.h"

NetworkChatGroupReadinessService::NetworkChatGroupReadinessService(
    std::shared_ptr<ChatGroupRepository> repository, Clock &clock)
    : m_repository(std::move(repository))
    , m_clock(&clock)
{
}

QCoro::Task<ChatGroupReadinessResult> NetworkChatGroupReadinessService::waitUntilReady(qint64 chatGroupId,
    CancelTokenPtr token, ChatGroupReadinessPollingPolicy policy)
{
    if (chatGroupId < 1)
        throw ClientError::invalidArgument(QStringLiteral("chatGroupId"), QStringLiteral("必须为正整数"));
    // A missing token is replaced by one that nobody else can cancel, so the code below needs no
    // null checks.
    if (!token)
        token = CancelToken::create();
    token->throwIfCancelled();
    // The frame keeps what it uses, so the service may go while a wait runs.
    const std::shared_ptr<ChatGroupRepository> repository = m_repository;
    Clock *clock = m_clock;
    ChatGroupReadinessResult result;
    std::chrono::milliseconds pause = policy.initialDelay;
    for (int attempt = 0; attempt < policy.maxAttempts; ++attempt) {
        // The first attempt waits initialDelay. With an interval of 1000 ms and a factor of 2, the
        // later ones wait 2000, 4000, then 8000 ms.
        if (attempt > 0)
            pause = attempt == 1 ? policy.interval * policy.backoffFactor : pause * policy.backoffFactor;
        token->throwIfCancelled();
        if (pause > std::chrono::milliseconds::zero()) {
            auto sleeping = cancellableWait(sleepFor(*clock, pause), token);
            co_await std::move(sleeping);
            token->throwIfCancelled();
        }
        auto fetching = repository->fetchDetail(chatGroupId);
        result.detail = co_await std::move(fetching);
        // The fetch takes no token, so a cancel during it takes effect only here, and the fetched
        // detail is dropped.
        token->throwIfCancelled();
        result.state = evaluateChatGroupReadiness(result.detail);
        if (result.state != ChatGroupReadinessState::syncing)
            co_return result;
    }
    // The detail of the last attempt stays in the result. With maxAttempts at 0 or below nothing
    // is fetched and the detail keeps its default.
    result.state = ChatGroupReadinessState::timedOut;
    co_return result;
}
