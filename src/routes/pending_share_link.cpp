/*
 * Shares one process-wide holder; clearing with a stale token changes nothing.
 */
#include "routes/pending_share_link.h"

PendingShareLink &PendingShareLink::instance()
{
    static PendingShareLink holder;
    return holder;
}

void PendingShareLink::clear(const QString &token)
{
    if (m_token == token)
        m_token.reset();
}
