/*
 * Decides whether a receipt still vouches for a group, testing its age before its ids.
 */
#include "models/chat/created_group_conversation_receipt.h"

#include <chrono>

bool CreatedGroupConversationReceipt::matches(
    qint64 generation, const QString &givenUserId, qint64 groupId, const QString &imGroupId, Instant now) const
{
    // An age of exactly 120 s still passes; a creation time later than `now` does not.
    if (createdAt > now || now - createdAt > std::chrono::seconds(kFreshSeconds))
        return false;
    const QString ownUser = userId.trimmed();
    if (ownUser.isEmpty() || ownUser != givenUserId.trimmed())
        return false;
    if (generation != sessionGeneration || groupId != chatGroupId)
        return false;
    const QString ownGroup = providerGroupId.trimmed();
    return !ownGroup.isEmpty() && ownGroup == imGroupId.trimmed();
}
