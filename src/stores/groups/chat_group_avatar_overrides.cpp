/*
 * Publishes a group's trimmed avatar URL under its local key and, when there is a provider id,
 * under that key too, in a single state change, so both lookups find the same picture.
 */
#include "stores/groups/chat_group_avatar_overrides.h"

#include "models/chat/chat_group_detail.h"
#include "stores/groups/chat_group_title_overrides.h"
#include "utils/text.h"

void ChatGroupAvatarOverrides::cache(const ChatGroupDetail &detail)
{
    const QString avatarUrl = Text::trim(detail.avatarUrl);
    if (avatarUrl.isEmpty())
        return;
    QHash<QString, QString> next = state();
    next.insert(ChatGroupTitleOverrides::localKey(detail.id), avatarUrl);
    const QString providerGroupId = detail.providerGroupId ? Text::trim(*detail.providerGroupId) : QString();
    if (!providerGroupId.isEmpty())
        next.insert(ChatGroupTitleOverrides::providerKey(providerGroupId), avatarUrl);
    setState(std::move(next));
}
