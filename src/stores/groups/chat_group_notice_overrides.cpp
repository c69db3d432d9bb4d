/*
 * Copies the held map, sets one group's notice and publishes the copy whole.
 */
#include "stores/groups/chat_group_notice_overrides.h"

#include "models/chat/chat_group_detail.h"

void ChatGroupNoticeOverrides::cache(const ChatGroupDetail &detail)
{
    QHash<qint64, QString> next = state();
    next.insert(detail.id, detail.pinnedNotice);
    setState(std::move(next));
}
