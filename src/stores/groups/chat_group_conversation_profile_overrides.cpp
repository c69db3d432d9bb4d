/*
 * Publishes a copy of the map with the summary added; a later summary for the same trimmed id
 * replaces the earlier one.
 */
#include "stores/groups/chat_group_conversation_profile_overrides.h"

#include "utils/text.h"

void ChatGroupConversationProfileOverrides::cache(const ChatGroupSummary &summary)
{
    const QString key = summary.providerGroupId ? Text::trim(*summary.providerGroupId) : QString();
    if (key.isEmpty() || summary.id <= 0)
        return;
    QHash<QString, ChatGroupSummary> next = state();
    next.insert(key, summary);
    setState(std::move(next));
}
