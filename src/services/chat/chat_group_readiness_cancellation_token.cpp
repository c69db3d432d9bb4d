/*
 * Wraps a shared cancel token so a readiness wait can be stopped by polling it or by racing its
 * signal. Cancelling only marks the token; throwIfCancelled() turns that into the exception at the
 * point where it is called.
 */
#include "services/chat/chat_group_readiness_cancellation_token.h"

ChatGroupReadinessCancelledException::ChatGroupReadinessCancelledException()
    : std::runtime_error("chat group readiness wait cancelled")
{
}

ChatGroupReadinessCancellationToken::ChatGroupReadinessCancellationToken()
    : m_token(CancelToken::create())
{
}

void ChatGroupReadinessCancellationToken::cancel()
{
    m_token->cancel(QStringLiteral("chat group readiness"));
}

bool ChatGroupReadinessCancellationToken::isCancelled() const
{
    return m_token->isCancelled();
}

void ChatGroupReadinessCancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw ChatGroupReadinessCancelledException();
}
