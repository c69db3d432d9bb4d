/*
 * Keeps usable capture contexts by provider group id and hands out copies, so a caller's context
 * outlives a later clear. Clearing keeps the account's user id; a reset for an account replaces it
 * too.
 */
#include "stores/groups/group_capture_trust_store.h"

void GroupCaptureTrustStore::remember(const GroupCaptureContext &context)
{
    if (context.usable())
        m_contexts.insert(context.providerGroupId, context);
}

std::optional<GroupCaptureContext> GroupCaptureTrustStore::contextFor(const QString &providerGroupId) const
{
    const auto found = m_contexts.constFind(providerGroupId);
    if (found == m_contexts.constEnd())
        return std::nullopt;
    return *found;
}

void GroupCaptureTrustStore::clear()
{
    m_contexts.clear();
}

void GroupCaptureTrustStore::resetForAccount(const std::optional<QString> &userId)
{
    m_contexts.clear();
    m_currentUserId = userId;
}
