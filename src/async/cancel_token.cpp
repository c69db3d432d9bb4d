/*
 * Records the first cancellation, which work learns from the signal or by checking between its
 * steps.
 */
#include "async/cancel_token.h"

#include "async/cancelled_error.h"

CancelToken::CancelToken(QObject *parent)
    : QObject(parent)
{
}

std::shared_ptr<CancelToken> CancelToken::create()
{
    return std::make_shared<CancelToken>();
}

void CancelToken::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    // Set before the signal, so a slot that cancels again returns early instead of emitting twice.
    m_cancelled = true;
    m_reason = reason;
    Q_EMIT cancelled(reason);
}

void CancelToken::throwIfCancelled() const
{
    if (m_cancelled)
        throw CancelledError(m_reason);
}
