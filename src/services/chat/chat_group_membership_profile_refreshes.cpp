/*
 * Keeps refreshed summaries in a map that is copied, edited and handed back whole through
 * setState. Keys are trimmed on the way in and on removal, so padded ids meet the same entry.
 */
#include "services/chat/chat_group_membership_profile_refreshes.h"

#include "utils/text.h"

void ChatGroupMembershipProfileRefreshes::cache(const ChatGroupSummary &summary)
{
    const QString key = summary.providerGroupId ? Text::trim(*summary.providerGroupId) : QString();
    if (key.isEmpty() || summary.id <= 0)
        return;
    QHash<QString, ChatGroupSummary> next = state();
    next.insert(key, summary);
    setState(std::move(next));
}

void ChatGroupMembershipProfileRefreshes::remove(
    const QString &imGroupId, const std::optional<ChatGroupSummary> &expected)
{
    const QString key = Text::trim(imGroupId);
    const auto found = state().constFind(key);
    // Returning here also skips setState, so a removal that changes nothing sets no new state.
    if (found == state().constEnd() || (expected && !(*found == *expected)))
        return;
    QHash<QString, ChatGroupSummary> next = state();
    next.remove(key);
    setState(std::move(next));
}

void ChatGroupMembershipProfileRefreshes::removeGroup(qint64 chatGroupId)
{
    QHash<QString, ChatGroupSummary> next = state();
    // The map is keyed by chat group id, so a platform group id can only be found by looking
    // through the values.
    next.removeIf([chatGroupId](const auto &entry) { return entry.value().id == chatGroupId; });
    setState(std::move(next));
}

void ChatGroupMembershipProfileRefreshes::clear()
{
    setState({});
}
