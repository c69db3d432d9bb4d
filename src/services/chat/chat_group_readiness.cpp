/*
 * Derives a readiness state from a single group detail, treating a blank chat group id as none.
 */
#include "services/chat/chat_group_readiness.h"

#include "utils/text.h"

namespace {

bool readinessHasChatId(const ChatGroupDetail &detail)
{
    return detail.providerGroupId && !Text::trim(*detail.providerGroupId).isEmpty();
}

} // namespace

// Checks the id again because state and detail are separate public fields.
bool ChatGroupReadinessResult::canEnterChat() const
{
    return state == ChatGroupReadinessState::ready && readinessHasChatId(detail);
}

ChatGroupReadinessState evaluateChatGroupReadiness(const ChatGroupDetail &detail)
{
    // Tested first, so permission with an id outweighs a failed sync status; permission without an
    // id in an active, unfailed group means syncing.
    if (detail.canEnterChat && readinessHasChatId(detail))
        return ChatGroupReadinessState::ready;
    if (detail.status != QLatin1String("active"))
        return ChatGroupReadinessState::failed;
    if (detail.syncStatus == QLatin1String("failed") || detail.providerSyncStatus == QLatin1String("failed"))
        return ChatGroupReadinessState::failed;
    return ChatGroupReadinessState::syncing;
}
