/*
 * Empties the held share token on an exact match; an empty holder matches nothing.
 */
#include "stores/navigation/pending_share_link.h"

void PendingShareLink::clear(const QString &token)
{
    if (m_token == token)
        m_token.reset();
}
